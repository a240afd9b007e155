#pragma once
// What the desktop shell asks of the operating system beyond the toolkit: a font usable by this
// process only, the taskbar identity, and which icon files the window manager takes.
#include <filesystem>
#include <string>

namespace pinemoth::platform {

// Makes the font file usable by this process (Windows: a private font resource, which no other
// program sees, so none is told of it; Linux: the process's fontconfig set). False when it was
// not added; never throws.
bool register_private_font(const std::filesystem::path& font_file);

// Frees at exit what the font library keeps for the whole process (Linux: fontconfig's configuration
// and caches, private fonts included; nothing to do on Windows). Handlers run at exit in the reverse
// order of their registration: call it before registering one that still uses fonts (the toolkit's).
void release_fonts_at_exit();

// The identity under which the taskbar groups the process's windows; ignored where there is none.
void set_app_identity(const std::string& identity);

// Whether the window manager takes a Windows ".ico" file as a window's default icon.
bool takes_ico_icons();

}  // namespace pinemoth::platform
