#include "chrome/chrome_session.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "chrome/chrome_test_helpers.hpp"
#include "common/console.hpp"
#include "support/chromium_instance.hpp"
#include "support/eventually.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using common::ConsoleCapture;
using common::Json;
using test::ChromiumInstance;
using test::frame_line;

TEST(ChromeSession, ClosedPortTwoAttemptsOnePause) {
  const int port = test::free_port();
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(port);
  ChromeSession session(Json{{"debug_port", port}});
  ConsoleCapture console;
  const auto started = std::chrono::steady_clock::now();
  std::string raised;
  try {
    session.connect();
  } catch (const ChromeConnectionError& error) {
    raised = error.what();
  }
  const auto took = std::chrono::steady_clock::now() - started;
  // One pause of at least 5 s fits between these bounds; a second pause of that length after the
  // last attempt would exceed 8 s.
  EXPECT_GE(took, 5s);
  EXPECT_LT(took, 8s);

  const auto lines = console.lines();
  // Ten lines per attempt and two for the retry notice between them: 10 + 2 + 10 = 22. The
  // assertion ends the test on a shorter list, since lines[9] is read next.
  ASSERT_EQ(lines.size(), 22u) << console.text();
  // Both attempts meet the same refusal, so both carry the same error text.
  const std::string failure = lines[9];
  EXPECT_NE(failure.find("Cannot reach the DevTools endpoint"), std::string::npos) << failure;
  std::vector<std::string> expected;
  for (int number : {1, 2}) {
    expected.insert(expected.end(), {"", "Chrome connection attempt: " + std::to_string(number),
                                     frame_line, "Connecting to Chrome", frame_line,
                                     "Endpoint: " + endpoint,
                                     "Chrome connection failed: " + failure, "",
                                     "Chrome connection failed.", failure});
    if (number == 1) expected.insert(expected.end(), {"", "Retrying Chrome connection..."});
  }
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(raised, "Chrome connection failed after 2 attempts: " + failure);
  EXPECT_EQ(session.get_page(), nullptr);
  EXPECT_FALSE(session.is_connected());
}

TEST(ChromeSession, SecondAttemptSucceedsWhenChromeComesUpDuringThePause) {
  const int port = test::free_port();
  std::optional<ChromiumInstance> chromium;
  // Chromium starts one second in, when the first attempt should already have been refused and
  // about four seconds of the pause remain for it to come up.
  std::thread starter([&] {
    std::this_thread::sleep_for(1s);
    chromium.emplace(std::vector<std::string>{}, port);
  });
  ChromeSession session(Json{{"debug_port", port}});
  ConsoleCapture console;
  std::shared_ptr<Page> page;
  try {
    page = session.connect();
  } catch (...) {
    // Destroying a std::thread that is still joinable ends the whole program, so it is joined
    // before the exception travels on.
    starter.join();
    throw;
  }
  starter.join();
  const auto lines = console.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Retrying Chrome connection..."), 1);
  EXPECT_EQ(lines.back(), "Chrome session ready.");
  EXPECT_EQ(lines[lines.size() - 2], "Chrome connected successfully.");
  EXPECT_EQ(session.get_page(), page);
  EXPECT_TRUE(session.is_connected());
}

TEST(ChromeSession, ReusesALiveTabAndReattachesWhenItIsGone) {
  ChromiumInstance chromium;
  ChromeSession session(Json{{"debug_port", std::to_string(chromium.port())}});
  auto page = session.connect();
  {
    ConsoleCapture console;
    EXPECT_EQ(session.connect(), page);
    EXPECT_TRUE(console.lines().empty());
  }

  test::close_chrome_tab(chromium.port(), page->target_id());
  EXPECT_TRUE(test::eventually([&] { return !session.is_connected(); }, 5s));

  ConsoleCapture console;
  auto fresh = session.connect();
  const auto lines = console.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Chrome connection attempt: 1");
  EXPECT_EQ(lines.back(), "Chrome session ready.");
  EXPECT_NE(fresh->target_id(), page->target_id());
  EXPECT_TRUE(session.is_connected());

  session.close();
  session.close();
  EXPECT_EQ(session.get_page(), nullptr);
  EXPECT_FALSE(session.is_connected());
  EXPECT_EQ(test::chrome_tab_count(chromium.port()), 1);  // detaching closed no tab
}

}  // namespace
}  // namespace pinemoth::chrome
