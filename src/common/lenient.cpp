/*
 * Reads loosely typed JSON values and user-style text as truth values, numbers and display text,
 * reporting unusable input as an empty optional rather than an error. Text on its way to a number
 * is first trimmed of Unicode white space, then rewritten with ASCII digits, and only then checked
 * and converted. Whole numbers outside the 64-bit range saturate instead of failing. The JSON
 * conversions switch on the stored type and hand strings to the text parsers. In the other
 * direction, doubles are laid out from their shortest round-trip digits.
 */
#include "common/lenient.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <unicode/uchar.h>

#include "common/json_form.hpp"
#include "common/utf8.hpp"

namespace pinemoth::common {
namespace {

// Takes ASCII digits directly and asks ICU about the rest. Requiring the decimal digit category
// keeps out characters such as superscript two, which have a digit value but are not positional
// digits; these give -1.
int decimal_digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  const auto code_point = static_cast<UChar32>(c);
  if (c < 0x80 || u_charType(code_point) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(code_point);
}

// Rewrites the digits of any script as ASCII digits and checks the underscore rule (single
// underscores, only between two digits). Other characters pass unchanged. No value when the
// text is not UTF-8 or breaks the underscore rule.
std::optional<std::string> ascii_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool previous_was_digit = false;
  bool pending_underscore = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto decoded = utf8::next(text, pos);
    if (!decoded) return std::nullopt;
    const char32_t c = *decoded;
    if (c == '_') {
      // The digit flag stays set across an underscore, so the pending flag is what catches a
      // second one. "1_000" becomes "1000", while "_1" and "1__0" give no value.
      if (!previous_was_digit || pending_underscore) return std::nullopt;
      pending_underscore = true;
      continue;
    }
    const int digit = decimal_digit_value(c);
    if (pending_underscore && digit < 0) return std::nullopt;
    pending_underscore = false;
    if (digit >= 0) {
      out.push_back(static_cast<char>('0' + digit));
      previous_was_digit = true;
    } else {
      utf8::append(out, c);
      previous_was_digit = false;
    }
  }
  // An underscore at the very end has no digit after it, so "1_" is refused here, after the loop.
  if (pending_underscore) return std::nullopt;
  return out;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Only `a` is lowered, so `b` must already be in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// ASCII decimal digits with an optional sign, nothing else, as a whole number; values beyond the
// 64-bit range saturate. The digits are read by from_chars, whose range check comes before any
// overflow, so a 20-digit value cannot wrap around into a small one.
std::optional<std::int64_t> saturating_whole_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // An empty text or a lone sign stops here, as does a second sign, a point or an inner blank.
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_ascii_digit)) return std::nullopt;
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  (void)end;  // every character is a digit, so from_chars reads them all
  // On overflow from_chars leaves `magnitude` at 0, so this flag has to be tested as well as the
  // size, or a 30-digit number would read as 0.
  const bool too_large = error == std::errc::result_out_of_range;
  if (!negative) return too_large || magnitude > static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(magnitude);
  // |min| is one more than max: its magnitude alone does not fit the signed type.
  if (too_large || magnitude > static_cast<std::uint64_t>(max)) return min;
  // The magnitude is at most the signed maximum here, so neither the cast nor the negation can
  // overflow.
  return -static_cast<std::int64_t>(magnitude);
}

// The decimal exponent of the first significant digit of a well-formed, non-zero decimal text
// ("120" 2, "0.05" -2, "1e3" 3). The exponent saturates, so that absurd exponents cannot overflow.
long leading_digit_exponent(std::string_view body) {
  const auto e = body.find_first_of("eE");
  const auto mantissa = body.substr(0, e);
  const auto point = mantissa.find('.');
  const auto integer_part = mantissa.substr(0, point);
  const auto fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  long lead = 0;
  if (const auto first = integer_part.find_first_not_of('0'); first != std::string_view::npos) {
    // Leading zeros do not count: "120" gives 3 - 0 - 1 = 2 and "007" gives 3 - 2 - 1 = 0.
    lead = static_cast<long>(integer_part.size() - first) - 1;
  } else {
    // In "0.05" the fraction "05" has one leading zero, giving -1 - 1 = -2. The min turns "not
    // found" into the fraction's length when it holds no other digit than 0.
    lead = -static_cast<long>(std::min(fraction.size(), fraction.find_first_not_of('0'))) - 1;
  }
  if (e == std::string_view::npos) return lead;
  auto exponent_text = body.substr(e + 1);
  const bool negative = !exponent_text.empty() && exponent_text.front() == '-';
  if (!exponent_text.empty() && (exponent_text.front() == '-' || exponent_text.front() == '+')) exponent_text.remove_prefix(1);
  constexpr std::int64_t cap = 1'000'000'000;
  // The sign is already removed, so the value is not negative, and the cap keeps it within even a
  // 32-bit long.
  const long exponent = static_cast<long>(std::min(cap, saturating_whole_number(exponent_text).value_or(0)));
  return lead + (negative ? -exponent : exponent);
}

}  // namespace

// Emptiness decides for strings and containers, not their content: "0" and [0] are truthy, "" and
// {} are not.
bool is_truthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    case Json::value_t::number_float: return value.get<double>() != 0.0;  // NaN is truthy
    case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !value.empty();
    default: return true;
  }
}

// Returns a copy. A missing key, a key that holds null and a value that is not an object all give
// null, so callers cannot tell them apart.
Json value_or_null(const Json& mapping, std::string_view key) {
  if (!mapping.is_object()) return nullptr;
  const auto it = mapping.find(key);
  return it == mapping.end() ? Json() : *it;
}

// Presence alone decides: a key that holds null or "" still wins over the later ones.
Json first_present(const Json& mapping, std::initializer_list<std::string_view> keys) {
  if (!mapping.is_object()) return nullptr;
  for (const auto key : keys) {
    const auto it = mapping.find(key);
    if (it != mapping.end()) return *it;
  }
  return nullptr;
}

Json first_non_empty(const Json& mapping, std::initializer_list<std::string_view> keys) {
  // Without this check, stepping back from the end of an empty list would be undefined.
  if (keys.size() == 0) return nullptr;
  const auto last = keys.end() - 1;
  for (auto key = keys.begin(); key != last; ++key) {
    Json value = value_or_null(mapping, *key);
    if (is_truthy(value)) return value;
  }
  // The last key is the fallback and its value is returned even when falsy: for {"a": "", "b": 0}
  // with keys a and b the result is 0, not null.
  return value_or_null(mapping, *last);
}

// Works on whole code points from both ends and stops at a malformed sequence, which stays in the
// result. The returned view points into the caller's text and must not outlive it.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    const auto c = utf8::next(text, next);
    if (!c || !u_isUWhiteSpace(static_cast<UChar32>(*c))) break;
    // `begin` moves only once the character is known to be white space, which is why decoding
    // advances a separate position.
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end;
    const auto c = utf8::previous(text, start, begin);
    if (!c || !u_isUWhiteSpace(static_cast<UChar32>(*c))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  const auto ascii = ascii_digits(trim_white_space(text));
  if (!ascii) return std::nullopt;
  // A fraction is not truncated here: " 1_000 " gives 1000, but "12.5" gives no value because of
  // its point.
  return saturating_whole_number(*ascii);
}

std::optional<double> parse_decimal_number(std::string_view text) {
  const auto ascii = ascii_digits(trim_white_space(text));
  if (!ascii) return std::nullopt;
  std::string_view body = *ascii;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    // The sign is taken off by hand because from_chars does not accept a leading "+". A second
    // sign, as in "+-5", then fails the shape check.
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  // A sign before "nan" is accepted and has no effect.
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  // Check the shape first: digits, an optional point, digits (one side at least), an optional
  // exponent with its own digits. from_chars then reads exactly that.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0;
  while (i < body.size() && is_ascii_digit(body[i])) ++i, ++mantissa_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_ascii_digit(body[i])) ++i, ++mantissa_digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and an
  // empty text do not.
  if (mantissa_digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < body.size() && is_ascii_digit(body[i])) ++i, ++exponent_digits;
    // An exponent mark needs digits of its own: "1e" and "1e+" give no value.
    if (exponent_digits == 0) return std::nullopt;
  }
  // Anything left over refuses the whole text: "12px" stops at position 2 of 4.
  if (i != body.size()) return std::nullopt;

  double value = 0.0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range: overflow reads as an infinity and underflow as zero. Which one it is follows
    // from the decimal exponent of the first significant digit, which is far from 0 either way.
    value = leading_digit_exponent(body) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // Multiplying by the sign last keeps negative zero: "-0" gives -0.0.
  return sign * value;
}

std::optional<std::int64_t> truncate_toward_zero(double value) {
  if (std::isnan(value) || std::isinf(value)) return std::nullopt;
  const double truncated = std::trunc(value);
  // 2^63 is exactly representable; anything at or above it saturates.
  constexpr double limit = 9223372036854775808.0;
  // Both bounds are tested before the cast, since casting a double outside the target range is
  // undefined. The lower test is strict because -2^63 itself fits.
  if (truncated >= limit) return std::numeric_limits<std::int64_t>::max();
  if (truncated < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(truncated);
}

std::optional<std::int64_t> to_whole_number(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      constexpr auto max = std::numeric_limits<std::int64_t>::max();
      // nlohmann's parser stores non-negative integers as unsigned, so ordinary positive numbers
      // come this way; only those above the signed maximum are clamped.
      return u > static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: return truncate_toward_zero(value.get<double>());
    case Json::value_t::string: return parse_whole_number(value.get_ref<const std::string&>());
    // Null, arrays and objects have no numeric reading.
    default: return std::nullopt;
  }
}

std::optional<double> to_decimal_number(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    // Integers beyond 2^53 in size may be rounded to the nearest double.
    case Json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return parse_decimal_number(value.get_ref<const std::string&>());
    default: return std::nullopt;
  }
}

double round_to_hundredths(double value) {
  if (!std::isfinite(value)) return value;
  // The first snprintf call only measures, because a large double can take more than 300
  // characters in this form; the extra one is for the terminating zero.
  std::vector<char> buffer(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.2f", value)) + 1);
  std::snprintf(buffer.data(), buffer.size(), "%.2f", value);
  // Going through decimal text rounds the exact stored value: 2.675 is held slightly below that,
  // so it becomes 2.67. Printing and reading back follow the same locale, so they agree on the
  // decimal point.
  return std::strtod(buffer.data(), nullptr);
}

std::string decimal_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Shortest round-trip digits in scientific form, e.g. "1.7025e+02", then laid out the way people
  // read numbers: positional from 1e-4 up to 1e16, scientific outside.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::string sign;
  // The sign is set aside so that the layout below counts digits only. Negative zero keeps it and
  // comes out as "-0.0".
  if (scientific.front() == '-') {
    sign = "-";
    scientific.remove_prefix(1);
  }
  const auto e = scientific.find('e');
  std::string digits;
  for (const char c : scientific.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars reads a "-" but not a "+", so a plus sign is stepped over.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                  scientific.data() + scientific.size(), exponent);
  if (exponent >= -4 && exponent < 16) {
    std::string out;
    if (exponent < 0) {
      // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the digit.
      out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent + 1) >= digits.size()) {
      // All digits lie left of the point: 1500 has digits "15" and exponent 3, so two zeros are
      // added, and ".0" marks it as a decimal number: "1500.0".
      out = digits + std::string(static_cast<std::size_t>(exponent + 1) - digits.size(), '0') + ".0";
    } else {
      // The point falls inside the digits: 170.25 has digits "17025" and exponent 2, so the cut
      // comes after three digits.
      out = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return sign + out;
  }
  std::string mantissa = digits.substr(0, 1);
  // A single digit gets no point, so 1e16 is written "1e+16".
  if (digits.size() > 1) mantissa += "." + digits.substr(1);
  char exponent_text[16];
  // The exponent has at least two digits: 1.5e-7 gives "1.5e-07".
  std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return sign + mantissa + exponent_text;
}

std::string text_form(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "None";
    case Json::value_t::boolean: return value.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: return decimal_text(value.get<double>());
    // A string at the top comes out bare, without quotes or escapes.
    case Json::value_t::string: return value.get<std::string>();
    // Inside arrays and objects JSON spelling applies: null alone reads "None", but [null] reads
    // "[null]", and strings in it keep their quotes.
    default: return to_one_line_text(value);
  }
}

}  // namespace pinemoth::common
