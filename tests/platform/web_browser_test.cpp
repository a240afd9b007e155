/*
 * Checks the hand-over to xdg-open by putting a script of that name first on PATH and reading back
 * what it was given. A second test leaves PATH without an opener and expects an error.
 */
#include "platform/web_browser.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

// Each test runs in a process of its own, so the PATH it sets reaches no other test.
TEST(OpenInDefaultBrowser, HandsTheAddressOverAsOneArgument) {
  test::TempDir dir;
  const auto opener = dir / "xdg-open";
  const auto seen = dir / "seen.txt";
  // The script writes its argument count and first argument to a .part file and then renames it,
  // so the polling test cannot read a half-written result.
  test::write_file(opener, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + seen.string() + ".part'\nmv '" +
                               seen.string() + ".part' '" + seen.string() + "'\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  ::setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);

  const std::string url = "https://x.test/reel/a b;$(touch hacked)'/";
  open_in_default_browser(url);
  ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(seen); }));
  EXPECT_EQ(test::read_file(seen), "1|" + url);
  EXPECT_FALSE(std::filesystem::exists(dir / "hacked"));
}

TEST(OpenInDefaultBrowser, MissingOpenerRaises) {
  test::TempDir dir;
  ::setenv("PATH", dir.path().c_str(), 1);
  // PATH holds only the empty folder, so xdg-open cannot be found.
  EXPECT_THROW(open_in_default_browser("https://x.test/"), ProcessError);
}

}  // namespace
}  // namespace pinemoth::platform
