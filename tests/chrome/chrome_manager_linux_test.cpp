// The ChromeManager cases that need Linux itself: shell scripts in place of Chrome, processes
// watched through /proc and ended by signal, and file modes that the clean-up cannot get past.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "chrome/chrome_manager.hpp"
#include "chrome/chrome_manager_fixtures.hpp"
#include "chrome/chrome_test_helpers.hpp"
#include "chrome/local_test_server.hpp"
#include "common/console.hpp"
#include "support/eventually.hpp"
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

// A "chrome" that writes its arguments to `arguments_file`, one a line, starts a child of its
// own and never opens a debugging port.
fs::path write_silent_chrome(const TempDir& dir, const fs::path& arguments_file) {
  const auto script = dir / "silent-chrome";
  test::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments_file.string() +
                               "'\nsleep 1000 &\nwait\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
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
                           profile.string() + "\n--no-first-run\n--no-default-browser-check\n--disable-popup-blocking\n"
                           "--disable-backgrounding-occluded-windows\n--disable-background-timer-throttling\n"
                           "--disable-renderer-backgrounding\n";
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
