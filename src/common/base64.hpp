#pragma once
// Base64 (RFC 4648, the standard alphabet) as the DevTools protocol delivers binary bodies.
#include <cstddef>
#include <string>
#include <string_view>

namespace pinemoth::common {

// The standard encoding of `bytes`, padded (what the tests and the fuzzer hand over as Chrome would).
std::string encode_base64(std::string_view bytes);

// Decodes `text` in place (the decoded bytes are never longer than the text, so no second buffer
// is needed for bodies of many megabytes). Line breaks and blanks are skipped; padding is optional.
// Throws std::invalid_argument for a character outside the alphabet, data after padding, or a
// length that no encoding yields; `text` is then left unspecified.
void decode_base64_in_place(std::string& text);
// The same over `size` bytes at `text`; returns the number of decoded bytes now at its front.
std::size_t decode_base64_in_place(char* text, std::size_t size);

}  // namespace pinemoth::common
