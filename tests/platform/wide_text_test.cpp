#include "platform/wide_text.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pinemoth::platform {
namespace {

TEST(WideText, CrossesBetweenUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"plain", u"plain"},
      {"\xd8\xa2 \xd8\xa8", u"\x0622 \x0628"},            // Persian letters and a blank
      {"\xe6\x97\xa5\xe6\x9c\xac", u"\x65e5\x672c"},      // CJK
      {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},              // beyond the BMP: a surrogate pair
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)}, // an inner NUL is kept, not an end
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(utf8_to_utf16(utf8), utf16) << utf8;
    EXPECT_EQ(utf16_to_utf8(utf16), utf8) << utf8;
#ifdef _WIN32
    EXPECT_EQ(to_wide(utf8), std::wstring(utf16.begin(), utf16.end())) << utf8;
    EXPECT_EQ(to_utf8(std::wstring(utf16.begin(), utf16.end())), utf8) << utf8;
#endif
  }
}

TEST(WideText, RefusesBrokenUtf8AndReplacesALoneSurrogate) {
  // A stray byte, a cut sequence, an overlong form, an encoded surrogate, beyond U+10FFFF.
  for (const std::string broken : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_THROW(utf8_to_utf16(broken), std::invalid_argument) << broken.size();
  }
  EXPECT_EQ(utf16_to_utf8(u"a\xd800z"), "a\xef\xbf\xbdz");
  EXPECT_EQ(utf16_to_utf8(u"\xde00"), "\xef\xbf\xbd");  // a second half without its first
#ifdef _WIN32
  EXPECT_THROW(to_wide("a\xc3"), std::invalid_argument);
  EXPECT_EQ(to_utf8(std::wstring(L"a\xd800z")), "a\xef\xbf\xbdz");
#endif
}

}  // namespace
}  // namespace pinemoth::platform
