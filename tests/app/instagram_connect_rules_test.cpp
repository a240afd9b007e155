/*
 * Checks the rules that the connect action applies before a browser is involved: which typed text
 * counts as a Chrome path, how stored settings become a working copy, and which address is opened.
 * They are plain functions, so a temporary folder and a few JSON values are enough. The address
 * follows a process-wide origin, which a scoped object replaces for the rest of a test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/instagram_connect.hpp"
#include "common/web_origin.hpp"
#include "support/environment.hpp"
#include "support/scoped_origin.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::app {
namespace {

using common::Json;

TEST(InstagramConnectRules, OnlyAnExistingFileCountsAsChromePath) {
  pinemoth::test::TempDir temp;
  const auto chrome = temp / "chrome";
  // An empty file is enough, because the rule asks only whether a file exists, not whether it can
  // run.
  pinemoth::test::write_file(chrome, "");
  EXPECT_EQ(connect_chrome_path("  " + chrome.string() + "\t"), chrome);
  EXPECT_FALSE(connect_chrome_path(""));
  EXPECT_FALSE(connect_chrome_path("   "));
  EXPECT_FALSE(connect_chrome_path(temp.path().string()));  // a folder
  EXPECT_FALSE(connect_chrome_path((temp / "missing").string()));
}

TEST(InstagramConnectRules, WorkingCopyTakesTheDefaultPortForAnEmptyOneAndKeepsOtherKeys) {
  pinemoth::test::TempDir temp;
  struct Case {
    Json stored;
    std::int64_t port;
  };
  // Zero, an empty text and null all mean "no port" and give 9522. A text of digits or a whole
  // floating-point number is converted, so "9601" becomes 9601.
  const Case cases[] = {{0, 9522}, {"", 9522}, {nullptr, 9522}, {9600, 9600}, {"9601", 9601}, {9602.0, 9602}};
  for (const Case& c : cases) {
    const Json browser{{"name", "Pinemoth Free Chrome"}, {"debug_port", c.stored}, {"extra", true}};
    const Json copy = instagram_browser_config(browser, temp.path());
    EXPECT_EQ(copy.at("debug_port"), c.port) << c.stored.dump();
    EXPECT_EQ(copy.at("name"), "Pinemoth Free Chrome");
    EXPECT_EQ(copy.at("extra"), true);
  }
  EXPECT_EQ(instagram_browser_config(Json{{"name", "n"}}, temp.path()).at("debug_port"), 9522);
  // A text that is no number is an error and does not fall back to the default port.
  EXPECT_THROW(instagram_browser_config(Json{{"debug_port", "port"}}, temp.path()), std::invalid_argument);
}

TEST(InstagramConnectRules, ProfileIsTheDataFoldersOwnWhateverIsStored) {
  PINEMOTH_SKIP_UNDER_WINE("Wine cannot create the folder link that this test needs");
  pinemoth::test::TempDir temp;
  std::filesystem::create_directories(temp / "real");
  std::filesystem::create_directory_symlink(temp / "real", temp / "link");
  // The folder is passed through a link and a "." on purpose. The result must name the real place,
  // so temp/link/./data becomes real/data, and the stored profile path is ignored.
  const Json copy =
      instagram_browser_config(Json{{"profile_path", "/elsewhere/profile"}}, temp / "link" / "." / "data");
  const auto expected = std::filesystem::canonical(temp / "real") / "data" / "chrome_profile" / "Chrome_Free";
  EXPECT_EQ(copy.at("profile_path"), expected.string());
}

TEST(InstagramConnectRules, HomeAddressFollowsTheWebOrigin) {
  EXPECT_EQ(instagram_home_address(), common::instagram_origin() + "/");
  const pinemoth::test::ScopedInstagramOrigin elsewhere("http://127.0.0.1:1");
  EXPECT_EQ(instagram_home_address(), "http://127.0.0.1:1/");
}

}  // namespace
}  // namespace pinemoth::app
