#include "platform/desktop_integration.hpp"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace pinemoth::platform {

bool register_private_font(const std::filesystem::path& font_file) {
  try {
    if (FcInit() == FcFalse) return false;
    // Added to the current configuration, which Xft (and so Tk) reads its fonts from.
    return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(font_file.c_str())) == FcTrue;
  } catch (...) {
    return false;
  }
}

void release_fonts_at_exit() {
  static const bool registered = (std::atexit([] { FcFini(); }), true);
  (void)registered;
}

// X11 groups windows by their class, which Tk sets from the program's name.
void set_app_identity(const std::string&) {}

// Tk on X11 takes only X bitmaps for "wm iconbitmap"; the PNG icon photo serves instead.
bool takes_ico_icons() { return false; }

}  // namespace pinemoth::platform
