#pragma once
// The interface font family. The program is designed around the Windows family "Segoe UI"; where
// that family is missing, a present family of close metrics takes its place, and the toolkit's
// per-character fallback covers the scripts that family lacks.
#include <optional>
#include <string>
#include <string_view>

namespace pinemoth::platform {

// `wanted` itself where the system has that family, else the family used in its place
// (Linux: "Noto Sans", or fontconfig's own choice when that is missing too).
std::string interface_font_family(const std::string& wanted);

// The characters of `text` (each once, in order of first appearance) that no font of the fallback
// chain of `family` can draw, the chain from which the toolkit takes a font for each character.
// Nothing where the platform cannot tell.
std::optional<std::u32string> characters_without_glyph(const std::string& family, std::u32string_view text);

}  // namespace pinemoth::platform
