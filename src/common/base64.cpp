/*
 * Turns bytes into Base64 text and back. Encoding takes three bytes at a time and cuts them into
 * four 6-bit indexes. Decoding looks each character up in a table built from the same alphabet at
 * compile time, gathers four sextets and writes three bytes over the front of its own input. The
 * string overload then shrinks the string to the count returned; on a throw it keeps its length
 * with its front partly overwritten.
 */
#include "common/base64.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace pinemoth::common {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t skipped = -2;
constexpr int8_t invalid = -1;

constexpr std::array<int8_t, 256> make_sextets() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = invalid;
  // The cast to unsigned char keeps the index within 0 to 255, also where char is signed.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  for (const char blank : {' ', '\t', '\r', '\n'}) table[static_cast<unsigned char>(blank)] = skipped;
  return table;
}

constexpr std::array<int8_t, 256> sextets = make_sextets();

}  // namespace

std::string encode_base64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return out;
}

void decode_base64_in_place(std::string& text) { text.resize(decode_base64_in_place(text.data(), text.size())); }

std::size_t decode_base64_in_place(char* text, std::size_t size) {
  // Writing never overtakes reading: four characters read give at most three bytes written.
  std::size_t written = 0;
  uint32_t group = 0;
  int in_group = 0;
  int padding = 0;
  for (std::size_t read = 0; read < size; ++read) {
    const char c = text[read];
    if (c == '=') {
      ++padding;
      continue;
    }
    const int8_t sextet = sextets[static_cast<unsigned char>(c)];
    // Blanks are dropped before the padding check, so a line break after "=" is accepted.
    if (sextet == skipped) continue;
    if (sextet == invalid) throw std::invalid_argument("Invalid base64: a character outside the alphabet");
    if (padding > 0) throw std::invalid_argument("Invalid base64: data after the padding");
    group = (group << 6) | static_cast<uint32_t>(sextet);
    if (++in_group == 4) {
      text[written++] = static_cast<char>(group >> 16);
      text[written++] = static_cast<char>(group >> 8);
      text[written++] = static_cast<char>(group);
      group = 0;
      in_group = 0;
    }
  }
  // One leftover sextet holds 6 bits, too few for a byte. Padding may be absent, but if present it
  // must complete the group: "QQ" and "QQ==" pass, "QQ=" throws.
  if (in_group == 1 || padding > 2 || (padding > 0 && in_group + padding != 4))
    throw std::invalid_argument("Invalid base64: the text ends inside a group");
  // Two sextets hold 12 bits, of which the low 4 are dropped: "QQ" gives 16 * 64 + 16 = 1040, and
  // 1040 >> 4 is 65, "A".
  if (in_group == 2) {
    text[written++] = static_cast<char>(group >> 4);
  } else if (in_group == 3) {
    text[written++] = static_cast<char>(group >> 10);
    text[written++] = static_cast<char>(group >> 2);
  }
  return written;
}

}  // namespace pinemoth::common
