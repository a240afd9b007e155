#pragma once
// Lenient reading of values. Records and settings come from files, pages and users, so every
// reader here accepts the forms a person or a web page would write and says plainly when a
// value does not read. Each caller picks the rule its own behaviour asks for; the rules differ on
// purpose (presence vs non-emptiness, failure vs 0), so they are not folded into one.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::common {

// Truth test: null, false, 0, 0.0, "", [] and {} are empty; everything else (a NaN too) is not.
bool is_truthy(const Json& value);

// The value of the first key that is present and not empty; when none is, the value of the last
// key as it stands (possibly empty), or null when the last key is missing too.
Json first_non_empty(const Json& mapping, std::initializer_list<std::string_view> keys);

// The value under `key`, or null when the key is absent (or `mapping` is no mapping).
Json value_or_null(const Json& mapping, std::string_view key);

// The value of the first key that is present, whatever its value (null and "" included); null when
// none is. Presence decides, unlike first_non_empty.
Json first_present(const Json& mapping, std::initializer_list<std::string_view> keys);

// Unicode white space (the White_Space property) removed at both ends.
std::string_view trim_white_space(std::string_view text);

// A whole decimal number spelled by `text`: white space around it, an optional sign, decimal
// digits of any script (Persian and Arabic-Indic digits count), single underscores between
// digits. Nothing else: no decimal point, no exponent, no thousands separator. Values beyond the
// 64-bit range saturate, so that range tests still see them as too large or too small.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// A decimal number spelled by `text`: white space around it, an optional sign, digits of any
// script with an optional decimal point and exponent ("12", "12.5", ".5", "1e3", "1_000.5"), or
// "inf", "infinity", "nan" in any case.
std::optional<double> parse_decimal_number(std::string_view text);

// Truncation toward zero; no value for NaN or an infinity; saturates beyond the 64-bit range.
std::optional<std::int64_t> truncate_toward_zero(double value);

// Conversion to a whole number: an integer unchanged, true/false as 1/0, a real number truncated
// toward zero, a text by parse_whole_number. No value for anything else (null, lists, mappings,
// texts that spell no whole number, NaN and infinities).
std::optional<std::int64_t> to_whole_number(const Json& value);

// Conversion to a real number: a number unchanged, true/false as 1/0, a text by
// parse_decimal_number. No value for anything else.
std::optional<double> to_decimal_number(const Json& value);

// Shortest text that reads back as the same double, with a ".0" on whole values and the exponent
// form only for very large or small magnitudes: 170.0, 170.25, 1e+16, 1e-05, inf, nan.
std::string decimal_text(double value);

// Rounded to two decimals the way people read them: correctly rounded from the exact binary value,
// so 0.125 gives 0.12 and 0.375 gives 0.38. NaN and the infinities come back as they are.
double round_to_hundredths(double value);

// The text form of a value: a text as itself, numbers in decimal (reals by decimal_text), true and
// false as "True" and "False", null as "None", lists and mappings as their one-line JSON text.
std::string text_form(const Json& value);

}  // namespace pinemoth::common
