#pragma once
// Walking UTF-8 text one code point at a time: the one place that decodes and encodes UTF-8, so
// that every reader treats a malformed sequence the same way (one malformed sequence, as ICU and
// the Unicode standard delimit it, counts as one unit).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pinemoth::common::utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// The code point that starts at `pos`, which then moves past it. For a malformed sequence `pos`
// moves past that sequence and there is no value. `pos` must be before the end of `text`.
std::optional<char32_t> next(std::string_view text, std::size_t& pos);

// The code point that ends at `pos`, which then moves back to its start; no value for a malformed
// sequence, over which `pos` moves back likewise. Nothing before `begin` is looked at, and `pos`
// must be after it.
std::optional<char32_t> previous(std::string_view text, std::size_t& pos, std::size_t begin = 0);

// Appends the UTF-8 form of `c`; something that is no code point (a surrogate, beyond U+10FFFF)
// is written as the replacement character.
void append(std::string& out, char32_t c);
// The same written at `out`, which has room for 4 bytes; returns how many were written.
std::size_t put(char* out, char32_t c);

// The number of code points, a malformed sequence counting as one.
std::size_t count(std::string_view text);

}  // namespace pinemoth::common::utf8
