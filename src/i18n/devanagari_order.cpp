#include "i18n/devanagari_order.hpp"

#include <algorithm>

namespace pinemoth::i18n {
namespace {

constexpr char32_t vowel_sign_i = 0x093F;
constexpr char32_t nukta = 0x093C;
constexpr char32_t virama = 0x094D;

bool is_consonant(char32_t c) {
  return (c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) || (c >= 0x0978 && c <= 0x097F);
}

// The start of the consonant (with its nukta) that ends just before `end`, or `end` when there is none.
std::size_t consonant_start(std::u32string_view text, std::size_t end) {
  std::size_t at = end;
  if (at > 0 && text[at - 1] == nukta) --at;
  if (at > 0 && is_consonant(text[at - 1])) return at - 1;
  return end;
}

}  // namespace

std::u32string place_prebase_vowel_signs(std::u32string_view text) {
  std::u32string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != vowel_sign_i) continue;
    std::size_t start = consonant_start(out, i);
    if (start == i) continue;
    // Consonants joined by a virama belong to the same cluster.
    while (start > 0 && out[start - 1] == virama) {
      const std::size_t previous = consonant_start(out, start - 1);
      if (previous == start - 1) break;
      start = previous;
    }
    std::rotate(out.begin() + static_cast<std::ptrdiff_t>(start), out.begin() + static_cast<std::ptrdiff_t>(i),
                out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  return out;
}

}  // namespace pinemoth::i18n
