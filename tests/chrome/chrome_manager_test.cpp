#include "chrome/chrome_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "chrome/chrome_manager_fixtures.hpp"
#include "chrome/chrome_test_helpers.hpp"
#include "chrome/local_test_server.hpp"
#include "common/console.hpp"
#include "support/environment.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::chrome {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using common::ConsoleCapture;
using common::Json;
using test::browser_config;
using test::ChromeCacheCleanUp;
using test::LocalTestServer;
using test::TempDir;
using test::eventually;
using test::TestReply;

const std::string& rule = test::frame_line;


TEST(ChromeManager, ConstructorNeedsEveryBrowserSetting) {
  // Each pass takes one key out of an otherwise complete configuration, so each of the three is
  // shown to be required by itself.
  for (const std::string key : {"debug_port", "profile_path", "name"}) {
    Json config = browser_config(9522, "/profile");
    config.erase(key);
    EXPECT_THROW(ChromeManager(config, "chrome"), Json::out_of_range) << key;
  }
}

TEST(ChromeManager, EndpointAddressTakesThePortAsWritten) {
  for (const Json& port : {Json(9522), Json("9522")}) {
    Json config = browser_config(0, "/profile");
    config["debug_port"] = port;
    EXPECT_EQ(ChromeManager(config, "chrome").get_cdp_url(), "http://127.0.0.1:9522");
  }
}

TEST(ChromeManager, ReadyOnlyWhenJsonAnswersExactly200) {
  struct Case {
    TestReply reply;
    bool ready;
  };
  // Only the status decides. 204 is a success in HTTP too but does not count, and the last reply
  // is no HTTP at all, which must give false and not an error.
  const std::vector<Case> cases = {
      {TestReply::of(200, "application/json", "[]"), true},
      {TestReply::of(200, "text/plain", "not even json"), true},  // the body is not examined
      {TestReply::of(204, "application/json", ""), false},
      {TestReply::of(404, "text/plain", "no"), false},
      {TestReply::of(500, "text/plain", "broken"), false},
      {TestReply::bytes("SSH-2.0-OpenSSH\r\n"), false},
  };
  for (const auto& [reply, ready] : cases) {
    LocalTestServer server;
    server.route("/json", reply);
    TempDir dir;
    ConsoleCapture console;
    ChromeManager manager(browser_config(server.port(), dir.path()), "chrome");
    EXPECT_EQ(manager.is_cdp_ready(), ready) << reply.status << " " << reply.raw;
    // One call makes exactly one request, so a caller that polls sets the pace by itself.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/json"});
    EXPECT_TRUE(console.lines().empty());
  }
  TempDir dir;
  // Nothing listens on this port: a refused connection is a plain "not ready" as well.
  EXPECT_FALSE(ChromeManager(browser_config(test::free_port(), dir.path()), "chrome").is_cdp_ready());
}

TEST(ChromeManager, ProbesAPortGivenAsNumberOrDigitsOnly) {
  LocalTestServer server;
  server.route("/json", TestReply::of(200, "application/json", "[]"));
  const int port = server.port();
  struct Case {
    Json port;
    bool ready;
  };
  // The server does answer on the real port, so a careless conversion would show up as true. Port
  // 40000 + 65536 = 105536, for example, becomes 40000 again when cut to 16 bits, and a lenient
  // parser would skip the leading space.
  const std::vector<Case> cases = {
      {port, true},       {std::to_string(port), true}, {port + 65536, false}, {0, false},
      {-port, false},     {"port", false},              {nullptr, false},      {" " + std::to_string(port), false},
  };
  TempDir dir;
  for (const auto& [port_value, ready] : cases) {
    Json config = browser_config(0, dir.path());
    config["debug_port"] = port_value;
    // The constructor takes even a null port, since it only needs the key to be there; the probe
    // then says false without throwing.
    EXPECT_EQ(ChromeManager(config, "chrome").is_cdp_ready(), ready) << port_value.dump();
  }
}

TEST(ChromeManager, ChromePathThatCannotStart) {
  TempDir dir;
  ConsoleCapture console;
  const auto missing = (dir / "no-such-chrome").string();
  ChromeManager manager(browser_config(test::free_port(), dir / "profile"), missing);
  EXPECT_FALSE(manager.start_chrome());
  const auto lines = console.lines();
  // Six lines announce the start (an empty one, a rule, the title, name and port, a rule), so the
  // failure stands at index 6 and its reason at 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], "Chrome start failed:");
  EXPECT_NE(lines[7].find(missing), std::string::npos) << lines[7];
  EXPECT_FALSE(manager.started_by_manager);
  EXPECT_EQ(manager.process, nullptr);

  // A launch that failed leaves nothing owned, so closing refuses just as it does for a browser
  // that someone else started.
  EXPECT_FALSE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome was not started by this manager; leaving it open.");
}

// The first probe comes at once, the next ones a second apart, so a limit of 2.5 seconds holds
// three at the most; without the pause the endpoint would be asked as fast as it answers.
TEST(ChromeManager, WaitsASecondBetweenProbes) {
  TempDir dir;
  LocalTestServer server;  // answers 404, and counts the requests
  ConsoleCapture console;
  ChromeManager manager(browser_config(server.port(), dir / "profile"), "chrome", 2.5);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(manager.wait_until_ready());
  EXPECT_GE(std::chrono::steady_clock::now() - started, 2500ms);
  EXPECT_GE(server.requests().size(), 1u);
  EXPECT_LE(server.requests().size(), 3u);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Chrome CDP startup timeout"});
}

TEST(ChromeManager, StartupTimeoutOfZeroMakesNoProbe) {
  TempDir dir;
  LocalTestServer server;  // answers 404, and counts the requests
  ConsoleCapture console;
  ChromeManager manager(browser_config(server.port(), dir / "profile"), test::program_that_ends_at_once(), 0);
  EXPECT_FALSE(manager.start_chrome());
  EXPECT_EQ(server.requests().size(), 1u);  // the one probe before the launch
  EXPECT_EQ(console.lines().back(), "Chrome CDP startup timeout");
  // A timeout does not give up ownership: start_chrome returned false, yet the process was
  // launched and is still this manager's to close.
  EXPECT_TRUE(manager.started_by_manager);

  // The owned process has ended by itself: nothing to end, yet it counts as closed.
  ASSERT_TRUE(eventually([&] { return manager.process->has_ended(); }));
  // The clean-up prints nothing when the profile folder is missing, and the program launched here
  // is no browser that would make one.
  fs::create_directories(dir / "profile");
  EXPECT_TRUE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Clearing Chrome cache for owned profile...");
  // The first close gave up ownership, so a second one has nothing left to close.
  EXPECT_FALSE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome was not started by this manager; leaving it open.");
}

TEST(ChromeManager, StartsRealChromiumAndClosesItsWholeTree) {
  TempDir dir;
  const int port = test::free_port();
  const auto profile = dir / "profile";
  const std::string profile_argument = "--user-data-dir=" + profile.string();
  // Locals are destroyed in reverse order, so this one goes after the manager but while the
  // temporary folder still exists.
  const test::ChromiumOfProfileEnd end_left_over(profile);
  ConsoleCapture console;
  ChromeManager manager(browser_config(port, profile), test::chromium_launcher());

  ASSERT_TRUE(manager.start_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome CDP ready");
  EXPECT_TRUE(manager.started_by_manager);
  EXPECT_TRUE(manager.is_cdp_ready());
  // The manager passes this argument on launch, and it holds a path unique to this test, so other
  // browsers on the machine are not counted.
  EXPECT_GT(test::processes_with_argument(profile_argument).size(), 1u) << "a browser and its helpers";
  if (test::under_wine()) GTEST_SKIP() << pinemoth::test::unclosable_under_wine;

  // The close below also clears the caches; this file shows that the rest of the profile survives
  // it.
  test::write_file(profile / "Default" / "Preferences", "{}");
  EXPECT_TRUE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Clearing Chrome cache for owned profile...");
  // An empty list means the helper processes went too, not just the one that was launched.
  EXPECT_EQ(test::processes_with_argument(profile_argument), std::vector<long>{});
  EXPECT_FALSE(manager.is_cdp_ready());
  EXPECT_TRUE(fs::exists(profile / "Default" / "Preferences"));
  EXPECT_FALSE(manager.close_chrome());
}

TEST(ChromeManager, FindsARunningChromeAndLeavesItOpen) {
  TempDir dir;
  const int port = test::free_port();
  const auto profile = dir / "profile";
  const test::ChromiumOfProfileEnd end_left_over(profile);
  ChromeManager owner(browser_config(port, profile), test::chromium_launcher());
  ASSERT_TRUE(owner.start_chrome());
  // Gives the visitor's close a cache folder that it could wrongly clear; line by line below, both
  // browser and folder must be left alone.
  fs::create_directories(profile / "Default" / "Cache");

  ConsoleCapture console;
  // Same port and profile, but a program that does not exist: the start can succeed only through
  // the probe, without a launch.
  ChromeManager visitor(browser_config(port, profile), (dir / "never-run").string());
  EXPECT_TRUE(visitor.start_chrome());
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"", "Test Chrome already running",
                                                       "Debug Port: " + std::to_string(port)}));
  EXPECT_FALSE(visitor.started_by_manager);
  EXPECT_EQ(visitor.process, nullptr);

  EXPECT_FALSE(visitor.close_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome was not started by this manager; leaving it open.");
  EXPECT_TRUE(visitor.is_cdp_ready());
  EXPECT_TRUE(fs::exists(profile / "Default" / "Cache"));

  // Asking again must not hand ownership to the first manager's Chrome either.
  EXPECT_TRUE(owner.start_chrome());
  // The second start finds the port answering and returns early. It must not reset the flag, or
  // the owner could no longer close its own browser.
  EXPECT_TRUE(owner.started_by_manager);
  if (test::under_wine()) GTEST_SKIP() << pinemoth::test::unclosable_under_wine;
  EXPECT_TRUE(owner.close_chrome());
}

TEST_F(ChromeCacheCleanUp, RemovesOnlyTheSixCacheFolders) {
  // The folders lie at different depths, from the profile's top to below "Service Worker", so the
  // walk has to search the whole tree. The last one has a Cache inside a Cache, which goes
  // together with the outer folder.
  for (const std::string removed : {"Default/Cache/Cache_Data/data_0", "Default/Code Cache/js/index",
                                    "GPUCache/data", "ShaderCache/x", "GrShaderCache/x",
                                    "Default/Service Worker/CacheStorage/x", "Default/Cache/Cache/inner"}) {
    make_file(removed);
  }
  // Beside no folder of the exact name, as a file system that ignores case needs them.
  make_folder("Lower/cache");
  make_folder("Upper/CACHE");
  make_folder("Default/Cache2");
  // A plain file with the name of a cache folder; only folders are removed, so it must stay.
  make_file("Other/Cache");
  for (const std::string kept_file : {"Default/Cookies", "Default/Login Data", "Default/Preferences",
                                      "Default/Local Storage/leveldb/x", "Default/Session Storage/x"}) {
    make_file(kept_file);
  }

  ConsoleCapture console;
  EXPECT_TRUE(manager.clear_chrome_cache());
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Clearing Chrome cache for owned profile..."});
  for (const std::string gone : {"Default/Cache", "Default/Code Cache", "GPUCache", "ShaderCache", "GrShaderCache",
                                 "Default/Service Worker/CacheStorage"}) {
    EXPECT_FALSE(kept(gone)) << gone;
  }
  for (const std::string stays : {"Lower/cache", "Upper/CACHE", "Default/Cache2", "Other/Cache",
                                  "Default/Cookies", "Default/Login Data", "Default/Preferences",
                                  "Default/Local Storage/leveldb/x", "Default/Session Storage/x",
                                  "Default/Service Worker"}) {
    // "Default/Service Worker" is in this list because only the CacheStorage inside it goes, not
    // the parent.
    EXPECT_TRUE(kept(stays)) << stays;
  }
}

// Links lead out of the profile: what they point at is not the profile's to clear, and a link
// named like a cache folder is no folder of the profile.
TEST_F(ChromeCacheCleanUp, LinksOutOfTheProfileAreNeitherFollowedNorRemoved) {
  PINEMOTH_SKIP_UNDER_WINE("Wine cannot create the folder links that this test needs");
  // Comes before the links, which need the Default folder to exist. It also proves that the walk
  // really ran in the folder that holds them.
  make_file("Default/Cache/data");
  const auto outside = dir / "outside";
  fs::create_directories(outside / "Cache");
  test::write_file(outside / "Cache" / "keep", "x");
  fs::create_directory_symlink(outside, profile / "Default" / "link-out");
  fs::create_directory_symlink(outside / "Cache", profile / "Default" / "GPUCache");

  ConsoleCapture console;
  EXPECT_TRUE(manager.clear_chrome_cache());
  EXPECT_FALSE(kept("Default/Cache"));
  EXPECT_TRUE(kept("Default/link-out"));
  // The helper looks at the link itself and not at its target, so this fails if the link was
  // removed even though the folder outside is intact.
  EXPECT_TRUE(kept("Default/GPUCache"));
  EXPECT_TRUE(fs::exists(outside / "Cache" / "keep"));
}

TEST_F(ChromeCacheCleanUp, ProfileWithoutCachesOrWithoutAFolder) {
  {
    ConsoleCapture console;
    // The fixture only names the profile folder and does not create it. A missing folder gives
    // false and no output, while an existing one without caches, below, counts as cleared and
    // prints its line.
    EXPECT_FALSE(manager.clear_chrome_cache());
    EXPECT_TRUE(console.lines().empty());
  }
  make_file("Default/Preferences");
  ConsoleCapture console;
  EXPECT_TRUE(manager.clear_chrome_cache());
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Clearing Chrome cache for owned profile..."});
}

}  // namespace
}  // namespace pinemoth::chrome
