#include "common/base64.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pinemoth::common {
namespace {

// Taken by value, so the decoder overwrites a copy and literals can be passed.
std::string decoded(std::string text) {
  decode_base64_in_place(text);
  return text;
}

TEST(Base64, DecodesInPlace) {
  struct Case {
    const char* text;
    // A std::string because decoded bytes may include nulls, which would cut a C string short.
    std::string expected;
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg", "foob"},  // padding left out
      {"WzEsIDJd", "[1, 2]"},
      {"Zm9v\r\nYmFy", "foobar"},
      {"AP8A/w==", std::string("\x00\xff\x00\xff", 4)},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decoded(c.text), c.expected);
  }
}

TEST(Base64, EncodesWhatItDecodesBack) {
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                  std::string("foobar"), std::string("\x00\xff\x00\xff", 4)}) {
    SCOPED_TRACE(bytes);
    const std::string text = encode_base64(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(decoded(text), bytes);
  }
  EXPECT_EQ(encode_base64("foob"), "Zm9vYg==");
}

TEST(Base64, RefusesWhatNoEncoderWrites) {
  // Missing padding is accepted above, but a single leftover character, as in "Zm9vY", carries
  // only six bits and makes no byte. The URL-safe alphabet is refused too.
  for (const char* text : {"Zm9v!", "Z", "Zm9vY", "Zg==Zg==", "Zg===", "Zm9v=", "-_8="}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(decoded(text), std::invalid_argument);
  }
}

}  // namespace
}  // namespace pinemoth::common
