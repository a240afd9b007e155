#include "platform/interface_font.hpp"

namespace pinemoth::platform {

// Segoe UI comes with Windows.
std::string interface_font_family(const std::string& wanted) { return wanted; }

// GDI picks a font for each character through the system's font linking, which is not asked here.
std::optional<std::u32string> characters_without_glyph(const std::string&, std::u32string_view) {
  return std::nullopt;
}

}  // namespace pinemoth::platform
