#include "platform/desktop_integration.hpp"

#include <windows.h>
#include <shobjidl.h>

#include "platform/wide_text.hpp"

namespace pinemoth::platform {

bool register_private_font(const std::filesystem::path& font_file) {
  try {
    // The number of fonts added; none means the file was not taken. A private font is seen by
    // this process alone, and by every font it creates from now on, so no other program has
    // anything to learn of it: no WM_FONTCHANGE is broadcast, which would wait on every top-level
    // window of the desktop, a hung one of another program included.
    return AddFontResourceExW(font_file.c_str(), FR_PRIVATE, nullptr) != 0;
  } catch (...) {
    return false;
  }
}

void set_app_identity(const std::string& identity) {
  try {
    SetCurrentProcessExplicitAppUserModelID(to_wide(identity).c_str());
  } catch (...) {
  }
}

// Private fonts go with the process; nothing is left to free.
void release_fonts_at_exit() {}

// Tk on Windows takes an ".ico" file for "wm iconbitmap -default".
bool takes_ico_icons() { return true; }

}  // namespace pinemoth::platform
