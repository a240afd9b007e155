#include "chrome/chrome_manager.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "chrome/local_test_server.hpp"
#include "common/console.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::chrome {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using common::ConsoleCapture;
using common::Json;
using test::LocalTestServer;
using test::TempDir;
using test::eventually;
using test::TestReply;

const std::string rule(60, '=');

Json browser_config(int port, const fs::path& profile) {
  return Json{{"name", "Test Chrome"}, {"debug_port", port}, {"profile_path", profile.string()}};
}

// A "chrome" that writes its arguments to `arguments_file`, one a line, starts a child of its
// own and never opens a debugging port.
fs::path write_silent_chrome(const TempDir& dir, const fs::path& arguments_file) {
  const auto script = dir / "silent-chrome";
  test::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments_file.string() +
                               "'\nsleep 1000 &\nwait\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

TEST(ChromeManager, ConstructorNeedsEveryBrowserSetting) {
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
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/json"});
    EXPECT_TRUE(console.lines().empty());
  }
  TempDir dir;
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
  const std::vector<Case> cases = {
      {port, true},       {std::to_string(port), true}, {port + 65536, false}, {0, false},
      {-port, false},     {"port", false},              {nullptr, false},      {" " + std::to_string(port), false},
  };
  TempDir dir;
  for (const auto& [port_value, ready] : cases) {
    Json config = browser_config(0, dir.path());
    config["debug_port"] = port_value;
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
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], "Chrome start failed:");
  EXPECT_NE(lines[7].find(missing), std::string::npos) << lines[7];
  EXPECT_FALSE(manager.started_by_manager);
  EXPECT_EQ(manager.process, nullptr);

  EXPECT_FALSE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome was not started by this manager; leaving it open.");
}

// The launched program never answers, or answers something other than 200: the wait runs to its
// limit, the process stays owned, and close_chrome ends it with its child.
TEST(ChromeManager, StartupTimeoutLeavesTheProcessOwnedForCloseToEnd) {
  for (const bool endpoint_answers_404 : {false, true}) {
    TempDir dir;
    LocalTestServer server;
    server.route("/json", TestReply::of(404, "text/plain", "no"));
    const int port = endpoint_answers_404 ? server.port() : test::free_port();
    const auto profile = dir / "profile";
    fs::create_directories(profile / "Default" / "Cache");
    const auto arguments_file = dir / "arguments";
    ConsoleCapture console;
    ChromeManager manager(browser_config(port, profile), write_silent_chrome(dir, arguments_file).string(), 2);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager.start_chrome());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"", rule, "Starting Chrome", "Name: Test Chrome",
                                                         "Debug Port: " + std::to_string(port), rule,
                                                         "Chrome CDP startup timeout"}));
    EXPECT_TRUE(manager.started_by_manager);
    ASSERT_NE(manager.process, nullptr);
    EXPECT_FALSE(manager.process->has_ended());
    if (endpoint_answers_404) {
      // The probe before the launch, then one a second: at 0, 1 and perhaps 2 seconds.
      EXPECT_GE(server.requests().size(), 2u);
      EXPECT_LE(server.requests().size(), 4u);
    }

    ASSERT_TRUE(eventually([&] { return fs::exists(arguments_file); }));
    std::string expected = "--remote-debugging-port=" + std::to_string(port) + "\n--user-data-dir=" +
                           profile.string() + "\n--no-first-run\n--no-default-browser-check\n--disable-popup-blocking\n";
    if (::geteuid() == 0) expected += "--no-sandbox\n";
    EXPECT_EQ(test::read_file(arguments_file), expected);

    const auto pid = manager.process->pid();
    EXPECT_TRUE(manager.close_chrome());
    EXPECT_EQ(console.lines().back(), "Clearing Chrome cache for owned profile...");
    EXPECT_FALSE(fs::exists(profile / "Default" / "Cache"));
    EXPECT_FALSE(manager.started_by_manager);
    EXPECT_EQ(manager.process, nullptr);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  }
}

TEST(ChromeManager, StartupTimeoutOfZeroMakesNoProbe) {
  TempDir dir;
  LocalTestServer server;  // answers 404, and counts the requests
  ConsoleCapture console;
  ChromeManager manager(browser_config(server.port(), dir / "profile"), "/bin/true", 0);
  EXPECT_FALSE(manager.start_chrome());
  EXPECT_EQ(server.requests().size(), 1u);  // the one probe before the launch
  EXPECT_EQ(console.lines().back(), "Chrome CDP startup timeout");
  EXPECT_TRUE(manager.started_by_manager);

  // The owned process has ended by itself: nothing to end, yet it counts as closed.
  ASSERT_TRUE(eventually([&] { return manager.process->has_ended(); }));
  fs::create_directories(dir / "profile");
  EXPECT_TRUE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Clearing Chrome cache for owned profile...");
  EXPECT_FALSE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome was not started by this manager; leaving it open.");
}

TEST(ChromeManager, StartsRealChromiumAndClosesItsWholeTree) {
  TempDir dir;
  const int port = test::free_port();
  const auto profile = dir / "profile";
  const std::string profile_argument = "--user-data-dir=" + profile.string();
  ConsoleCapture console;
  ChromeManager manager(browser_config(port, profile), test::chromium_launcher());

  ASSERT_TRUE(manager.start_chrome());
  EXPECT_EQ(console.lines().back(), "Chrome CDP ready");
  EXPECT_TRUE(manager.started_by_manager);
  EXPECT_TRUE(manager.is_cdp_ready());
  EXPECT_GT(test::processes_with_argument(profile_argument).size(), 1u) << "a browser and its helpers";

  test::write_file(profile / "Default" / "Preferences", "{}");
  EXPECT_TRUE(manager.close_chrome());
  EXPECT_EQ(console.lines().back(), "Clearing Chrome cache for owned profile...");
  EXPECT_EQ(test::processes_with_argument(profile_argument), std::vector<long>{});
  EXPECT_FALSE(manager.is_cdp_ready());
  EXPECT_TRUE(fs::exists(profile / "Default" / "Preferences"));
  EXPECT_FALSE(manager.close_chrome());
}

TEST(ChromeManager, FindsARunningChromeAndLeavesItOpen) {
  TempDir dir;
  const int port = test::free_port();
  const auto profile = dir / "profile";
  ChromeManager owner(browser_config(port, profile), test::chromium_launcher());
  ASSERT_TRUE(owner.start_chrome());
  fs::create_directories(profile / "Default" / "Cache");

  ConsoleCapture console;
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
  EXPECT_TRUE(owner.started_by_manager);
  EXPECT_TRUE(owner.close_chrome());
}

TEST(ChromeManager, TerminatePidReportsWhatEndingTheTreeSaid) {
  TempDir dir;
  ConsoleCapture console;
  ChromeManager manager(browser_config(test::free_port(), dir.path()), "chrome");
  EXPECT_FALSE(manager.terminate_pid(0));
  EXPECT_TRUE(console.lines().empty());

  auto child = platform::start_process({"sleep", "1000"});
  EXPECT_TRUE(manager.terminate_pid(child->pid()));
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Terminating Chrome PID: " + std::to_string(child->pid())});
  EXPECT_EQ(child->wait(5s), -SIGKILL);

  EXPECT_FALSE(manager.terminate_pid(child->pid()));  // reaped: no such process any more
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "taskkill failed:");
  EXPECT_NE(lines[4].find(std::to_string(child->pid())), std::string::npos);
}

class ChromeCacheCleanUp : public ::testing::Test {
 protected:
  void make_folder(const std::string& relative) { fs::create_directories(profile / relative); }
  void make_file(const std::string& relative) { test::write_file(profile / relative, "x"); }
  bool kept(const std::string& relative) const { return fs::exists(fs::symlink_status(profile / relative)); }

  TempDir dir;
  fs::path profile = dir / "profile";
  ChromeManager manager{browser_config(9522, profile), "chrome"};
};

TEST_F(ChromeCacheCleanUp, RemovesOnlyTheSixCacheFolders) {
  for (const std::string removed : {"Default/Cache/Cache_Data/data_0", "Default/Code Cache/js/index",
                                    "GPUCache/data", "ShaderCache/x", "GrShaderCache/x",
                                    "Default/Service Worker/CacheStorage/x", "Default/Cache/Cache/inner"}) {
    make_file(removed);
  }
  make_folder("Default/cache");
  make_folder("Default/CACHE");
  make_folder("Default/Cache2");
  make_file("Other/Cache");
  for (const std::string kept_file : {"Default/Cookies", "Default/Login Data", "Default/Preferences",
                                      "Default/Local Storage/leveldb/x", "Default/Session Storage/x"}) {
    make_file(kept_file);
  }
  // Links lead out of the profile: what they point at is not the profile's to clear.
  const auto outside = dir / "outside";
  fs::create_directories(outside / "Cache");
  test::write_file(outside / "Cache" / "keep", "x");
  fs::create_directory_symlink(outside, profile / "Default" / "link-out");
  fs::create_directory_symlink(outside / "Cache", profile / "Default" / "GPUCache");

  ConsoleCapture console;
  EXPECT_TRUE(manager.clear_chrome_cache());
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Clearing Chrome cache for owned profile..."});
  for (const std::string gone : {"Default/Cache", "Default/Code Cache", "GPUCache", "ShaderCache", "GrShaderCache",
                                 "Default/Service Worker/CacheStorage"}) {
    EXPECT_FALSE(kept(gone)) << gone;
  }
  for (const std::string stays : {"Default/cache", "Default/CACHE", "Default/Cache2", "Other/Cache",
                                  "Default/Cookies", "Default/Login Data", "Default/Preferences",
                                  "Default/Local Storage/leveldb/x", "Default/Session Storage/x",
                                  "Default/Service Worker", "Default/link-out", "Default/GPUCache"}) {
    EXPECT_TRUE(kept(stays)) << stays;
  }
  EXPECT_TRUE(fs::exists(outside / "Cache" / "keep"));
}

TEST_F(ChromeCacheCleanUp, ProfileWithoutCachesOrWithoutAFolder) {
  {
    ConsoleCapture console;
    EXPECT_FALSE(manager.clear_chrome_cache());
    EXPECT_TRUE(console.lines().empty());
  }
  make_file("Default/Preferences");
  ConsoleCapture console;
  EXPECT_TRUE(manager.clear_chrome_cache());
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Clearing Chrome cache for owned profile..."});
}

// A cache folder that cannot be removed counts as a failure, and the walk goes on to the rest.
TEST_F(ChromeCacheCleanUp, FailedRemovalIsCountedAndTheWalkGoesOn) {
  make_file("A/Cache/locked");
  make_file("B/Cache/data");
  const auto locked = (profile / "A" / "Cache" / "locked").string();
  // The superuser ignores permissions, so an immutable file stands in for one that cannot go.
  const bool as_root = ::geteuid() == 0;
  const std::string lock = as_root ? "chattr +i '" + locked + "' 2>/dev/null" : "chmod 555 '" + profile.string() + "/A/Cache'";
  const std::string unlock = as_root ? "chattr -i '" + locked + "'" : "chmod 755 '" + profile.string() + "/A/Cache'";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "this file system cannot make a file immutable";

  ConsoleCapture console;
  const bool result = manager.clear_chrome_cache();
  std::system(unlock.c_str());
  EXPECT_FALSE(result);
  EXPECT_EQ(console.lines(), std::vector<std::string>{"Clearing Chrome cache for owned profile..."});
  EXPECT_TRUE(kept("A/Cache/locked"));
  EXPECT_FALSE(kept("B/Cache"));
}

}  // namespace
}  // namespace pinemoth::chrome
