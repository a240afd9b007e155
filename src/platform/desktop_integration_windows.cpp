#include "platform/desktop_integration.hpp"

#include <windows.h>
#include <shobjidl.h>

#include "platform/wide_text.hpp"

namespace pinemoth::platform {

bool register_private_font(const std::filesystem::path& font_file) {
  try {
    // The number of fonts added; none means the file was not taken.
    if (AddFontResourceExW(font_file.c_str(), FR_PRIVATE, nullptr) == 0) return false;
    // Tells the toolkit's font cache to look again; the answers do not matter.
    SendMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    return true;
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
