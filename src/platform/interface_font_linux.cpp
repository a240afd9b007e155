#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>

#include "platform/interface_font.hpp"

namespace pinemoth::platform {
namespace {

// Families of about Segoe UI's widths and heights, in order of preference.
constexpr std::array<const char*, 2> close_families = {"Noto Sans", "Open Sans"};

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The pattern that Tk's Xft fonts hand to fontconfig for a family, defaults filled in.
Pattern family_pattern(const std::string& family) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return pattern;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// Whether fontconfig's best match for `family` is of that family, rather than a substitute.
bool has_family(const std::string& family) {
  const Pattern pattern = family_pattern(family);
  if (!pattern) return false;
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return false;
  FcChar8* found = nullptr;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &found) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
  }
  return false;
}

}  // namespace

std::string interface_font_family(const std::string& wanted) {
  if (FcInit() == FcFalse || has_family(wanted)) return wanted;
  for (const char* family : close_families) {
    if (has_family(family)) return family;
  }
  return wanted;
}

std::optional<std::u32string> characters_without_glyph(const std::string& family, std::u32string_view text) {
  if (FcInit() == FcFalse) return std::u32string(text);
  const Pattern pattern = family_pattern(family);
  if (!pattern) return std::u32string(text);
  // Tk asks for the sorted chain with trimming; the union of its character sets comes with it.
  FcCharSet* coverage = nullptr;
  FcResult result = FcResultNoMatch;
  FcFontSet* chain = FcFontSort(nullptr, pattern.get(), FcTrue, &coverage, &result);
  std::u32string missing;
  for (const char32_t c : text) {
    if (coverage != nullptr && FcCharSetHasChar(coverage, c) == FcTrue) continue;
    if (missing.find(c) == std::u32string::npos) missing.push_back(c);
  }
  if (coverage != nullptr) FcCharSetDestroy(coverage);
  if (chain != nullptr) FcFontSetDestroy(chain);
  return missing;
}

}  // namespace pinemoth::platform
