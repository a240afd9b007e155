/*
 * Pins down which strings count as web addresses, and that a refused one makes
 * open_in_default_browser throw. Accepted addresses are only classified, not opened, so the test
 * starts no browser.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/web_browser.hpp"

namespace pinemoth::platform {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsAddressesAreHandedToTheBrowser) {
  struct Case {
    std::string url;
    bool handed_over;
  };
  // The scheme may be in capitals and shell characters may pass, but leading space, a line break
  // or a null character is refused. The last case gives its length, 15 + 1 + 11 = 27, because a
  // plain literal would end at the null.
  const std::vector<Case> cases = {
      {"https://www.instagram.com/reel/AbC/", true},
      {"http://127.0.0.1:9222/json", true},
      {"HTTPS://X.TEST/", true},
      {"https://x.test/a b;$(touch x)'/", true},
      {"", false},
      {"https://", false},
      {"www.instagram.com/reel/AbC/", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {R"(C:\Windows\System32\calc.exe)", false},
      {R"(\\server\share\run.bat)", false},
      {"javascript:alert(1)", false},
      {"ftp://x.test/", false},
      {"mailto:a@x.test", false},
      {" https://x.test/", false},
      {"xhttps://x.test/", false},
      {"https://x.test/\nC:\\evil.exe", false},
      {std::string("https://x.test/\0C:\\evil.exe", 27), false},
  };
  for (const auto& [url, handed_over] : cases) {
    EXPECT_EQ(is_web_address(url), handed_over) << url;
    // A refused address never reaches the system's opener.
    if (!handed_over) {
      EXPECT_THROW(open_in_default_browser(url), std::invalid_argument) << url;
    }
  }
}

}  // namespace
}  // namespace pinemoth::platform
