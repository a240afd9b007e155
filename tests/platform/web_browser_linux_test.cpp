#include "platform/web_browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.hpp"
#include "support/fake_browser.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

TEST(OpenInDefaultBrowser, HandsTheAddressOverAsOneArgument) {
  test::TempDir dir;
  const test::FakeBrowser browser(dir.path());
  const std::string url = "https://x.test/reel/a b;$(touch hacked)'/";
  open_in_default_browser(url);
  // The 1 before the bar is the argument count: spaces, quote and $(...) must arrive inside a
  // single argument, unchanged.
  EXPECT_EQ(browser.opened(), "1|" + url);
  EXPECT_FALSE(std::filesystem::exists(dir / "hacked"));
}

TEST(OpenInDefaultBrowser, MissingOpenerRaises) {
  test::TempDir dir;
  const test::FakeBrowser browser(dir.path());
  browser.remove_opener();
  EXPECT_THROW(open_in_default_browser("https://x.test/"), ProcessError);
}

}  // namespace
}  // namespace pinemoth::platform
