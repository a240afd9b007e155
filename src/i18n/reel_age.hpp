#pragma once
// A reel's age as a phrase in an interface language, and the re-phrasing of an age label that older
// records stored already formatted, in whichever of the nine languages was active then.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::i18n {

// Below 4 days "<days><joiner><hours><hour word>", from 4 days on "<days><day word>", in ASCII
// digits and logical order. A code that is no interface language counts as "en".
std::string format_reel_age(std::int64_t days, std::int64_t hours, std::string_view language = "en");

// The label's days and hours (digits of any script, letters in any case) re-phrased in `language`;
// the empty text when `value` is no text or no age label of any language.
std::string translate_reel_age_text(const common::Json& value, std::string_view language = "en");

}  // namespace pinemoth::i18n
