#include "platform/desktop_integration.hpp"

#include <windows.h>
#include <shobjidl.h>

namespace pinemoth::platform {

bool register_private_font(const std::filesystem::path& font_file) {
  try {
    if (AddFontResourceExW(font_file.c_str(), FR_PRIVATE, nullptr) == 0) return false;
    SendMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    return true;
  } catch (...) {
    return false;
  }
}

void set_app_identity(const std::string& identity) {
  try {
    const std::wstring wide(identity.begin(), identity.end());
    SetCurrentProcessExplicitAppUserModelID(wide.c_str());
  } catch (...) {
  }
}

void release_fonts_at_exit() {}

bool takes_ico_icons() { return true; }

}  // namespace pinemoth::platform
