// The reels navigator over a real headless Chromium and the stand-in for Instagram.
#include "collection/reels_navigator.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "chrome/local_http.hpp"
#include "collection/graphql_listener.hpp"
#include "collection/graphql_parser.hpp"
#include "live_feed.hpp"
#include "support/eventually.hpp"

namespace pinemoth::collection {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The navigator as an account collection runs it: the listener feeds the parser, whose count
// and stop rule drive the loop.
struct FeedReader {
  // The members are built in the order of their declaration: the listener needs the parser, so the
  // parser comes first. The listener starts here, before a test opens the feed, so that the body
  // fetched while the document loads is not missed.
  explicit FeedReader(LiveFeed& feed, NavigatorTimings timings = quick_timings())
      : parser(std::make_shared<GraphQLParser>(168)),
        listener(std::make_shared<GraphQLListener>(feed.page, parser)),
        navigator(feed.page, timings) {
    listener->start();
  }
  // Both lambdas read the parser afresh whenever the loop asks, so reels that arrive between
  // passes are seen. The default of 300 is far above the few reels served here, so the maximum
  // never ends these loops.
  bool collect(const Json& max_reels = 300) {
    return navigator.collect_until_stop([this] { return parser->count(); }, max_reels,
                                        [this] { return parser->should_stop_collection(); });
  }
  std::shared_ptr<GraphQLParser> parser;
  std::shared_ptr<GraphQLListener> listener;
  ReelsNavigator navigator;
};

// One reel per body, so with distinct codes the parser's count tells how many bodies have been
// handed over.
Json fresh_body(const std::string& code) { return standin_body({standin_media(code, 1.0)}); }

TEST(ReelsNavigatorGoto, SameAddressButTrailingSlashesStillWaitsAndReports) {
  LiveFeed feed;
  // The page is moved directly, without the navigator, so that the call under test finds the tab
  // already at the address.
  feed.page->goto_url(feed.address("/reels/"));
  NavigatorTimings timings = quick_timings();
  timings.settle_pause = 400ms;
  ReelsNavigator navigator(feed.page, timings);

  common::ConsoleCapture console;
  const auto started = Clock::now();
  navigator.goto_url(feed.address("/reels//"));
  // The settle pause is due even when no navigation takes place.
  EXPECT_GE(Clock::now() - started, 400ms);

  // The last line is the address the tab really shows, with one slash, not the target that was
  // asked for.
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"Current URL: " + feed.address("/reels/"),
                                      "Target URL: " + feed.address("/reels//"), "", "Opened:",
                                      feed.address("/reels/")}));
  const auto targets = feed.standin.requested_targets();
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/reels/"), 1) << "navigated again";
}

TEST(ReelsNavigatorGoto, ANavigationTimeoutAfterTheDocumentBecameInteractiveContinues) {
  InstagramStandin::Options options;
  options.document = InstagramStandin::Document::stalled_script;
  LiveFeed feed(options);
  NavigatorTimings timings = quick_timings();
  // The timeout is wanted here, so a short limit keeps the test quick; the readiness check keeps
  // the 5000 ms of quick_timings.
  timings.navigation_timeout_ms = 1500;
  ReelsNavigator navigator(feed.page, timings);

  common::ConsoleCapture console;
  navigator.open_reels_feed("anna.k");
  const auto lines = console.lines();
  const std::string frame(60, '=');
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"", frame, "Opening Collector Account", frame}));
  EXPECT_TRUE(has_line(lines, "Navigation timeout reported after document became interactive; continuing."));
  // Reporting the opened address last shows that the call ran to its normal end despite the
  // timeout.
  EXPECT_EQ(lines.back(), feed.address("/reels/"));
}

struct GotoFailure {
  const char* name;
  InstagramStandin::Document document;
  const char* path;
  const char* shown_first;  // where the tab is before goto; the target itself: no navigation
  const char* message;
};

void PrintTo(const GotoFailure& c, std::ostream* out) { *out << c.name; }

class ReelsNavigatorGotoFailure : public ::testing::TestWithParam<GotoFailure> {};

TEST_P(ReelsNavigatorGotoFailure, FailsWithItsTextAndTheCause) {
  const GotoFailure& c = GetParam();
  InstagramStandin::Options options;
  options.document = c.document;
  LiveFeed feed(options);
  if (c.shown_first != nullptr) {
    try {
      // In the row that uses this, the document never finishes and the one-second limit runs out.
      // The call only has to bring the tab to the address.
      feed.page->goto_url(feed.address(c.shown_first), "domcontentloaded", 1000);
    } catch (const chrome::DevToolsError&) {
      // a document that never finishes: the tab shows it all the same
    }
    // On a loaded machine the tab may commit that address only after the limit above.
    ASSERT_TRUE(test::eventually([&] { return feed.page->url() == feed.address(c.shown_first); }));
  }
  NavigatorTimings timings = quick_timings();
  timings.navigation_timeout_ms = 1500;
  // The row that starts at its target navigates nowhere, so this limit is the one that ends it.
  timings.readiness_timeout_ms = 1000;
  ReelsNavigator navigator(feed.page, timings);

  common::ConsoleCapture console;
  // Caught by hand because the text and the cause are both checked; an exception of another type
  // escapes and fails the test.
  try {
    navigator.goto_url(feed.address(c.path));
    FAIL() << "goto_url returned";
  } catch (const NavigationError& error) {
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_TRUE(error.cause());
  }
  EXPECT_FALSE(has_line(console.lines(), "Opened:"));
}

// Both rows use a document that never finishes and differ only in where the tab starts. From
// elsewhere the navigation itself fails and the page counts as not loaded; from the target address
// there is no navigation, and the page is reported as still loading.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReelsNavigatorGotoFailure,
    ::testing::Values(
        GotoFailure{"DocumentStaysLoading", InstagramStandin::Document::never_finishes, "/reels/",
                    nullptr, PAGE_NOT_LOADED_MESSAGE},
        GotoFailure{"SameAddressStillLoading", InstagramStandin::Document::never_finishes,
                    "/reels/", "/reels/", PAGE_STILL_LOADING_MESSAGE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReelsNavigatorGoto, ATabThatCannotBeReadAfterTheFailureCannotBeOpened) {
  InstagramStandin::Options options;
  options.document = InstagramStandin::Document::never_finishes;
  LiveFeed feed(options);
  NavigatorTimings timings = quick_timings();
  // Longer than the 700 ms after which the tab is closed, so the closing ends the wait and not the
  // limit.
  timings.navigation_timeout_ms = 3000;
  ReelsNavigator navigator(feed.page, timings);

  // Closing the tab through the debugging port while the navigation waits.
  std::thread closer([&feed, target = feed.page->target_id()] {
    std::this_thread::sleep_for(700ms);
    // The target id was copied before the thread started, so this thread does not touch the page
    // object that the main thread is using.
    chrome::http_get("127.0.0.1", feed.chromium.port(), "/json/close/" + target, 5000ms);
  });
  common::ConsoleCapture console;
  try {
    navigator.goto_url(feed.address("/reels/"));
    // ADD_FAILURE and not FAIL: FAIL would return at once, and destroying a thread that has not
    // been joined terminates the process.
    ADD_FAILURE() << "goto_url returned";
  } catch (const NavigationError& error) {
    EXPECT_STREQ(error.what(), PAGE_NOT_OPENED_MESSAGE);
    EXPECT_TRUE(error.cause());
  }
  // The thread holds a reference to the feed, so it must end before the feed is destroyed.
  closer.join();
}

// The layout: true for a scroll container, false for the window alone.
class ReelsNavigatorLayout : public ::testing::TestWithParam<bool> {};

TEST_P(ReelsNavigatorLayout, ScrollsTheContainerOrElseTheWindowByEightReels) {
  const bool container = GetParam();
  InstagramStandin::Options options;
  options.layout = container ? InstagramStandin::Layout::container : InstagramStandin::Layout::window;
  LiveFeed feed(options);
  ReelsNavigator navigator(feed.page, quick_timings());
  feed.page->goto_url(feed.address("/reels/"));
  EXPECT_EQ(navigator.find_reels_container(), container);

  common::ConsoleCapture console;
  navigator.scroll_down();
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Reel height: 400");
  EXPECT_EQ(lines[1], "Scroll amount: 3200");
  const std::string expected = container ? R"(Scroll result: {"method": "container", "scrollTop": 3200, "height": )"
                                         : R"(Scroll result: {"method": "window", "scrollTop": 3200})";
  // Only the beginning is compared: for the container the expected text stops before the value of
  // its height, which is left open.
  EXPECT_EQ(lines[2].substr(0, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReelsNavigatorLayout, ::testing::Bool(), [](const auto& info) {
  return info.param ? "Container" : "Window";
});

// Each step damages the same document further, and the replaced functions stay in force until the
// next navigation, so the steps cannot be reordered freely.
TEST(ReelsNavigatorScroll, AmountsFallBackWhenThePageHasNoUsableReel) {
  LiveFeed feed;
  ReelsNavigator navigator(feed.page, quick_timings());
  common::ConsoleCapture console;

  feed.page->goto_url("data:text/html,<p>no reels here</p>");
  const int64_t inner_height = feed.page->evaluate("() => window.innerHeight").get<int64_t>();
  // With no reel to measure, the height of the window stands in: a window 600 pixels high gives
  // 4800.
  EXPECT_EQ(navigator.calculate_scroll_amount(), 8 * inner_height);
  EXPECT_EQ(navigator.calculate_scroll_amount(0), 0);  // only a missing value takes the default

  feed.page->evaluate("() => { document.body.innerHTML = '<article style=\"height: 0\"></article>'; }");
  // A reel of height 0 is a valid measurement, not a missing one, so the window's height does not
  // replace it and the amount is 8 * 0.
  EXPECT_EQ(navigator.get_reel_height(), 0);
  EXPECT_EQ(navigator.calculate_scroll_amount(), 0);

  feed.page->evaluate("() => { document.querySelector = () => { throw new Error('broken'); }; }");
  // When the measuring script throws, the amount is the one that eight reels of 800 pixels would
  // give.
  EXPECT_EQ(navigator.calculate_scroll_amount(), 6400);

  feed.page->evaluate("() => { document.querySelectorAll = () => { throw new Error('broken'); }; }");
  // A lookup that throws counts as no container instead of reaching the caller.
  EXPECT_FALSE(navigator.find_reels_container());
  const std::size_t before = console.lines().size();
  navigator.scroll_down();  // a failing scroll is reported, never raised
  const auto lines = console.lines();
  // The reel height and the scroll amount are still printed; the error takes the place of the
  // result line.
  ASSERT_EQ(lines.size(), before + 3);
  EXPECT_EQ(lines.back().rfind("Scroll error: ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find("broken"), std::string::npos) << lines.back();
}

// The limit is text because it is compared with values cut out of console lines.
struct Stall {
  const char* name;
  std::vector<Json> bodies;
  int64_t total;
  const char* limit;
};

void PrintTo(const Stall& c, std::ostream* out) { *out << c.name; }

class ReelsNavigatorStall : public ::testing::TestWithParam<Stall> {};

TEST_P(ReelsNavigatorStall, StopsAfterTheUnchangedPassLimit) {
  const Stall& c = GetParam();
  LiveFeed feed;
  feed.standin.set_graphql_bodies(c.bodies);
  FeedReader reader(feed);
  reader.navigator.open_reels_feed("anna.k");

  common::ConsoleCapture console;
  // Running out of reels is a normal end, so the result is true, unlike after a stop request.
  EXPECT_TRUE(reader.collect());
  const auto lines = console.lines();
  const auto unchanged = values_after(lines, "No new reels:");
  ASSERT_FALSE(unchanged.empty());
  EXPECT_EQ(unchanged.back(), c.limit);
  EXPECT_EQ(values_after(lines, "Stopping collection after no new Reels:"),
            std::vector<std::string>{c.limit});
  EXPECT_EQ(lines.back(), "Total reels: " + std::to_string(c.total));
}

// Six passes without a reel are allowed while nothing has been collected, but only three once
// there are some. In the second row the single body brings both reels, and later requests get
// bodies without any.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReelsNavigatorStall,
    ::testing::Values(Stall{"NoReelAtAll", {}, 0, "6"},
                      Stall{"SomeReels", {standin_body({standin_media("AAA", 1.0), standin_media("BBB", 2.0)})}, 2, "3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReelsNavigatorLoop, ResponsesOfAWaitAreCountedAfterTheNextScroll) {
  LiveFeed feed;
  feed.standin.set_graphql_bodies(
      {fresh_body("R1"), fresh_body("R2"), fresh_body("R3"), fresh_body("R4")});
  // Longer than the usual 0.6 seconds, so that the body a scroll fetches has time to arrive within
  // the wait of the same pass.
  NavigatorTimings timings = quick_timings();
  timings.graphql_wait = 1.0;
  FeedReader reader(feed, timings);
  reader.navigator.open_reels_feed("anna.k");
  // The body fetched while the document loaded is in before the loop starts, however busy the
  // machine is; every later body is fetched by a scroll of the loop.
  ASSERT_TRUE(test::eventually([&] {
    // The result is dropped; the call to the page lets responses that have arrived reach the
    // listener, which waiting alone does not do.
    feed.page->evaluate("() => true");
    return reader.parser->count() == 1;
  }));

  common::ConsoleCapture console;
  EXPECT_TRUE(reader.collect());
  // Pass k sees the first body and those of the k-1 scrolls before it: what its own scroll
  // brought in arrived during its wait, which hands nothing over.
  EXPECT_EQ(values_after(console.lines(), "Current reels:"),
            (std::vector<std::string>{"1", "2", "3", "4", "4", "4", "4"}));
  const auto unchanged = values_after(console.lines(), "No new reels:");
  // Guards the iterator arithmetic below, which needs at least three elements. The three repeats
  // of 4 are what brings the unchanged count to its limit.
  ASSERT_GE(unchanged.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(unchanged.end() - 3, unchanged.end()),
            (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ReelsNavigatorLoop, AStopRequestEndsAWaitWithinAQuarterSecond) {
  LiveFeed feed;
  feed.standin.set_graphql_bodies({fresh_body("R1")});
  NavigatorTimings timings = quick_timings();
  // Far longer than the 1500 ms before the request, so the loop is in its first wait when the stop
  // comes.
  timings.graphql_wait = 30;
  FeedReader reader(feed, timings);
  reader.navigator.open_reels_feed("anna.k");

  // Written by the other thread and read only after the join, which orders the two accesses
  // without a lock.
  Clock::time_point requested;
  std::thread stopper([&requested] {
    std::this_thread::sleep_for(1500ms);
    requested = Clock::now();
    common::request_stop();
  });
  common::ConsoleCapture console;
  const bool result = reader.collect();
  const auto returned = Clock::now();
  stopper.join();

  EXPECT_FALSE(result);
  EXPECT_TRUE(reader.navigator.interrupted);
  EXPECT_LT(returned - requested, 750ms);  // a quarter second of polling and the closing lines
  const auto lines = console.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"Collection interrupted while waiting for Instagram data.", "",
                                      "Collection finished", "Total reels: 1"}));
  // The count line follows a pass's wait, so a first wait cut short prints none, though the total
  // already includes the reel from the page load.
  EXPECT_TRUE(values_after(lines, "Current reels:").empty());
}

}  // namespace
}  // namespace pinemoth::collection
