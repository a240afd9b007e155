// The exits of the scroll loop that come before any scroll, so they need no page.
#include <gtest/gtest.h>

#include "collection/reels_navigator.hpp"
#include "common/console.hpp"
#include "common/cancellation.hpp"

namespace pinemoth::collection {
namespace {

// One row of the table: the state the loop starts in, and the line and result it must end with.
// The maximum is Json so that a row can hold a real number as well as an integer.
struct LoopExit {
  const char* name;
  bool stop_requested;
  bool has_callback;
  bool callback_answer;
  int64_t count;
  Json max_reels;
  const char* exit_line;
  bool result;
};

// GoogleTest finds this by argument-dependent lookup and names the row in its messages instead of
// dumping its bytes.
void PrintTo(const LoopExit& c, std::ostream* out) { *out << c.name; }

class ReelsNavigatorLoopExit : public ::testing::TestWithParam<LoopExit> {
 protected:
  // The stop request outlives the navigator, so a row that raises it would otherwise end the loops
  // of the rows after it.
  void TearDown() override { common::clear_stop(); }
};

TEST_P(ReelsNavigatorLoopExit, EndsBeforeAnyScrollWithItsLine) {
  const LoopExit& c = GetParam();
  if (c.stop_requested) common::request_stop();
  ReelsNavigator navigator(nullptr);  // the page is never reached before the first scroll
  int callback_calls = 0;
  std::function<bool()> callback;
  // Without a callback the std::function stays empty and is passed on like that, so the loop has
  // to cope with an empty one.
  if (c.has_callback) callback = [&] { ++callback_calls; return c.callback_answer; };

  common::ConsoleCapture console;
  const bool result = navigator.collect_until_stop([&] { return c.count; }, c.max_reels, callback);

  const std::string frame(60, '=');
  const std::vector<std::string> expected{
      "", frame, "START REELS COLLECTION", frame, c.exit_line, "", "Collection finished",
      "Total reels: " + std::to_string(c.count)};
  // The whole output is compared, so a single line from a scroll would fail the row.
  EXPECT_EQ(console.lines(), expected);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(navigator.interrupted, !c.result);
  // The stop request is tested first: the callback is not even asked then.
  EXPECT_EQ(callback_calls, c.has_callback && !c.stop_requested ? 1 : 0);
}

// The rows fix the order of the tests. StopRequest wins although its callback also answers true,
// and BoundaryBeforeMaximum reports the boundary although 9 reels already exceed 5. A maximum of 0
// is met by a count of 0. In RealMaximum 5 reels reach 4.5, and the line shows the count, not the
// maximum.
INSTANTIATE_TEST_SUITE_P(
    Exits, ReelsNavigatorLoopExit,
    ::testing::Values(
        LoopExit{"StopRequest", true, true, true, 0, 300, "Collection interrupted by stop request.", false},
        LoopExit{"BoundaryBeforeMaximum", false, true, true, 9, 5, "Collection boundary reached: configured stop", true},
        LoopExit{"MaximumZero", false, true, false, 0, 0, "Maximum reels reached: 0", true},
        LoopExit{"MaximumWithoutCallback", false, false, false, 5, 5, "Maximum reels reached: 5", true},
        LoopExit{"RealMaximum", false, false, false, 5, 4.5, "Maximum reels reached: 5", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReelsNavigatorLoop, AMaximumThatIsNoNumberIsAnError) {
  ReelsNavigator navigator(nullptr);
  common::ConsoleCapture console;
  // The text "5" is not converted to a number.
  EXPECT_THROW(navigator.collect_until_stop([] { return int64_t{0}; }, "5"), std::invalid_argument);
}

TEST(ReelsNavigatorLoop, AnEmptyUsernameFailsAfterTheBannerWithoutNavigating) {
  for (const Json& username : {Json(nullptr), Json("")}) {
    ReelsNavigator navigator(nullptr);  // a navigation would reach the missing page
    common::ConsoleCapture console;
    try {
      navigator.open_reels_feed(username);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), "Instagram username is empty");
    }
    const std::string frame(60, '=');
    // The banner is printed before the username is looked at, so it appears even when the call
    // fails.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"", frame, "Opening Collector Account", frame}));
  }
}

// The other tests shorten these waits through quick_timings, so only this one notices a change to
// the defaults. The GraphQL wait is in seconds, the two timeouts in milliseconds.
TEST(ReelsNavigatorLoop, StartsWithTheFieldsOfASystemRun) {
  ReelsNavigator navigator(nullptr);
  EXPECT_EQ(navigator.default_reels_per_request, 8);
  EXPECT_EQ(navigator.graphql_wait, 8.0);
  EXPECT_FALSE(navigator.interrupted);
  EXPECT_EQ(navigator.timings.navigation_timeout_ms, 120000);
  EXPECT_EQ(navigator.timings.readiness_timeout_ms, 30000);
  EXPECT_EQ(navigator.timings.settle_pause, std::chrono::milliseconds(2000));
}

}  // namespace
}  // namespace pinemoth::collection
