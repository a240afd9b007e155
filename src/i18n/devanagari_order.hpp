#pragma once
// A toolkit that draws Devanagari without Indic shaping puts each character where it stands in the
// text. The vowel sign i (U+093F) is written after its consonant cluster but drawn before it, so for
// such a toolkit it is moved in front of the cluster: "परिणाम" is drawn as "प", "ि", "र", ...
#include <string>
#include <string_view>

namespace pinemoth::i18n {

// Each U+093F that follows a consonant cluster (a consonant with its nukta, joined by viramas to the
// consonants before it) moved to the cluster's start; a U+093F after anything else stays in place.
std::u32string place_prebase_vowel_signs(std::u32string_view text);

}  // namespace pinemoth::i18n
