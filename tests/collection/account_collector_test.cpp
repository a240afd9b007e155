// Account collections over a real headless Chromium, attached through a Chrome session, with the
// stand-in for Instagram serving the feeds.
#include "collection/account_collector.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

#include "chrome/chrome_session.hpp"
#include "live_feed.hpp"
#include "support/eventually.hpp"

namespace pinemoth::collection {
namespace {

using namespace std::chrono_literals;

class LiveAccount {
 public:
  // The session attaches to the debug port of the browser that the feed started, so the feed must
  // be complete before the session is built.
  explicit LiveAccount(InstagramStandin::Options options = {})
      : feed(std::move(options)), session(Json{{"name", "chrome"}, {"debug_port", feed.chromium.port()}}) {
    session.connect();
  }
  // Closes the session while the feed's browser still exists: a destructor's body runs before the
  // members are destroyed.
  ~LiveAccount() { session.close(); }

  // The timings are replaced after construction but before the caller can run anything, so they
  // hold from the first navigation.
  AccountCollector collector(Json config, NavigatorTimings timings = quick_timings()) {
    AccountCollector collector(std::move(config), session, config_manager);
    collector.navigator_timings = timings;
    return collector;
  }

  // The order of these members matters. They are built from top to bottom, and the session's
  // initializer reads the port from the feed; they are destroyed in reverse, so the feed outlasts
  // the session.
  LiveFeed feed;
  chrome::ChromeSession session;
  FixedAgeConfigManager config_manager;
};

// An account whose own limit is 50 reels. That limit applies to a method without a max_reels of
// its own, while a method that names one overrides it.
Json account(const Json& methods) {
  return {{"name", "anna"},         {"instagram_username", "anna.k"}, {"max_reels", 50},
          {"output_folder", "free"}, {"max_stale_after_window", 30},   {"collection_methods", methods}};
}

// Keeps order and repeats, so a comparison with the result also checks the sequence of the records
// and any reel returned twice.
std::vector<std::string> codes(const Json& records) {
  std::vector<std::string> result;
  for (const auto& record : records) result.push_back(record["shortcode"].get<std::string>());
  return result;
}

// Counts the lines that start with the prefix. rfind with position 0 can match only at the start,
// so a prefix found later in a line does not count.
std::size_t count_prefixed(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0;
  }));
}

// The bodies hold seven distinct recent reels, A to G, besides the repeated A and B and the old
// one. The limit of 5 is passed only with the third body, which brings the total from 4 to 7, and
// the result is then cut to A to E.
TEST(AccountCollector, CollectsOneAccountCutToTheMethodsLimitInTheParsersOrder) {
  LiveAccount live;
  live.feed.standin.set_graphql_bodies(
      {standin_body({standin_media("A", 1), standin_media("B", 2), standin_media("OLD", 200),
                     standin_media("A", 1)}),
       standin_body({standin_media("C", 3), standin_media("D", 4), standin_media("B", 2)}),
       standin_body({standin_media("E", 5), standin_media("F", 6), standin_media("G", 7)})});
  // The method's limit of 5 wins over the account's 50.
  auto collector = live.collector(account({{"reels_feed", {{"enabled", true}, {"max_reels", 5}}}}));

  common::ConsoleCapture console;
  const Json records = collector.collect();
  const auto lines = console.lines();

  EXPECT_EQ(codes(records), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  for (const auto& record : records) {
    EXPECT_EQ(record["collection_method"], "reels_feed");
    EXPECT_EQ(record["collector"], "anna");
    EXPECT_EQ(record["url"], live.feed.address("/reels/") + record["shortcode"].get<std::string>() + "/");
  }
  EXPECT_FALSE(collector.interrupted);
  EXPECT_EQ(collector.get_status(), "CONNECTED");
  EXPECT_EQ(collector.parser->collection_stop_reason, "target_valid_reels_reached");

  // Three bodies were handed over (the third scroll's arrived in the loop's last wait); each
  // was parsed once: repeats and the old reel gave no record.
  EXPECT_EQ(values_after(lines, "GRAPHQL:"), (std::vector<std::string>{"1", "2", "3"}));
  // F and G are announced although they are not returned, because the cut to 5 comes after the
  // parsing. The second A and the second B add no line.
  EXPECT_EQ(count_prefixed(lines, "NEW REEL: "), 7u);
  EXPECT_EQ(count_prefixed(lines, "OLD REEL REJECTED: OLD "), 1u);
  EXPECT_TRUE(has_line(lines, "NEW REEL: standin.user | method: reels_feed | likes: 100"));
  EXPECT_TRUE(has_line(lines, "Collection boundary reached: configured stop"));

  // The fixture connected before the capture began, so "Chrome connected." must come from
  // collect() itself.
  for (const char* line : {"Chrome connected.", "- reels_feed", "START COLLECTION METHOD: reels_feed",
                           "MAX REELS: 5", "METHOD FINISHED: reels_feed", "REELS: 5",
                           "ALL ENABLED COLLECTION METHODS FINISHED", "METHODS EXECUTED: 1",
                           "TOTAL REELS: 5"}) {
    EXPECT_TRUE(has_line(lines, line)) << line;
  }
  EXPECT_TRUE(has_line(lines, "Active URL: " + live.feed.address("/reels/")));
  EXPECT_FALSE(has_line(lines, "Account collection stopped before all methods completed."));
}

// The first body ends with two old reels, one short of the limit of 3, so the second body is
// needed to reach the boundary.
TEST(AccountCollector, EndsAMethodAtTheStaleReelBoundary) {
  LiveAccount live;
  live.feed.standin.set_graphql_bodies(
      {standin_body({standin_media("A", 1), standin_media("O1", 170), standin_media("O2", 180)}),
       standin_body({standin_media("O3", 190), standin_media("O4", 200)})});
  Json config = account({{"reels_feed", {{"enabled", true}}}});
  // The text with blanks around it must be read as 3. With the account's usual 30, the four old
  // reels here could not reach the boundary.
  config["max_stale_after_window"] = " 3 ";
  auto collector = live.collector(config);

  common::ConsoleCapture console;
  EXPECT_EQ(codes(collector.collect()), std::vector<std::string>{"A"});
  EXPECT_EQ(collector.parser->collection_stop_reason, "stale_reel_boundary_reached");
  EXPECT_TRUE(has_line(console.lines(), "Collection boundary reached: configured stop"));
  EXPECT_TRUE(has_line(console.lines(), "MAX REELS: 50"));  // the account's limit
}

// The methods run in the order of their keys in the configuration, not alphabetically. Each method
// is cut to its own limit, 1 and then 2, and A stays in both results, which makes the total 3.
TEST(AccountCollector, RunsBothFeedsInOrderAndKeepsTheirRepeats) {
  LiveAccount live;
  const Json body = standin_body({standin_media("A", 1), standin_media("B", 2), standin_media("C", 3)});
  // Ten equal bodies, so that both feeds have data for their loads and scrolls. The parentheses
  // matter: braces would make a list of two elements, the number 10 and the body.
  live.feed.standin.set_graphql_bodies(std::vector<Json>(10, body));
  auto collector = live.collector(account({{"reels_feed", {{"enabled", true}, {"max_reels", 1}}},
                                           {"home_feed", {{"enabled", true}, {"max_reels", 2}}}}));

  common::ConsoleCapture console;
  const Json records = collector.collect();
  EXPECT_EQ(codes(records), (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(records[0]["collection_method"], "reels_feed");
  EXPECT_EQ(records[1]["collection_method"], "home_feed");
  EXPECT_EQ(records[2]["collection_method"], "home_feed");
  EXPECT_TRUE(has_line(console.lines(), "Opening Instagram Home Feed"));
  EXPECT_TRUE(has_line(console.lines(), "Active URL: " + live.feed.address("/")));
  EXPECT_TRUE(has_line(console.lines(), "TOTAL REELS: 3"));
}

// A hand-edited limit beyond the signed range is still a limit no feed reaches: the loop runs
// until the feed stalls and every record is kept.
TEST(AccountCollector, ALimitBeyondTheSignedRangeKeepsEveryRecord) {
  LiveAccount live;
  live.feed.standin.set_graphql_bodies({standin_body({standin_media("A", 1), standin_media("B", 2)})});
  // Converted to a signed 64-bit integer this value would become -1, which a count of reels has
  // already passed at the start.
  const Json huge = std::numeric_limits<std::uint64_t>::max();
  auto collector = live.collector(account({{"reels_feed", {{"enabled", true}, {"max_reels", huge}}}}));

  common::ConsoleCapture console;
  EXPECT_EQ(codes(collector.collect()), (std::vector<std::string>{"A", "B"}));
  const auto lines = console.lines();
  EXPECT_TRUE(has_line(lines, "MAX REELS: 18446744073709551615"));
  EXPECT_TRUE(values_after(lines, "Maximum reels reached:").empty());
  // With the limit out of reach, the loop ends through its count of rounds without new reels,
  // printed here as 3.
  EXPECT_EQ(values_after(lines, "Stopping collection after no new Reels:"), std::vector<std::string>{"3"});
  EXPECT_TRUE(has_line(lines, "REELS: 2"));
}

// "enabled": "no" still enables reels_feed, since a non-empty text counts as true. An unknown
// method that is enabled is listed and counted as executed, which is why the count is 2.
TEST(AccountCollector, UnknownDisabledAndMissingMethodsContributeNothing) {
  LiveAccount live;
  live.feed.standin.set_graphql_bodies({standin_body({standin_media("A", 1)})});
  auto collector = live.collector(account({{"stories", {{"enabled", true}}},
                                           {"home_feed", {{"enabled", false}}},
                                           {"empty", Json::object()},
                                           {"reels_feed", {{"enabled", "no"}, {"max_reels", 0}}}}));

  common::ConsoleCapture console;
  EXPECT_EQ(collector.collect(), Json::array());
  const auto lines = console.lines();
  EXPECT_EQ(values_after(lines, "-"), (std::vector<std::string>{"stories", "reels_feed"}));
  EXPECT_TRUE(has_line(lines, "Unknown collection method: stories"));
  // A limit of 0 ends the loop before any scroll.
  EXPECT_TRUE(has_line(lines, "MAX REELS: 0"));
  EXPECT_TRUE(values_after(lines, "SCROLL:").empty());
  EXPECT_TRUE(has_line(lines, "METHODS EXECUTED: 2"));

  // Calls collect_method directly, past the selection of enabled methods in collect(). An empty
  // entry and a missing one, "saved", give the same message.
  for (const auto& [method, line] : std::vector<std::pair<std::string, std::string>>{
           {"home_feed", "Method disabled: home_feed"},
           {"empty", "Method not configured: empty"},
           {"saved", "Method not configured: saved"}}) {
    common::ConsoleCapture method_console;
    EXPECT_EQ(collector.collect_method(method), Json::array());
    EXPECT_EQ(method_console.lines(), (std::vector<std::string>{"", line}));
  }
  // The home feed lives at "/", so no request for that path shows that the disabled method never
  // navigated.
  const auto targets = live.feed.standin.requested_targets();
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/"), 0);
}

// Covers both a configuration without the collection_methods key and one whose key holds an empty
// object.
TEST(AccountCollector, WithoutEnabledMethodsTheListenerStillRuns) {
  LiveAccount live;
  for (const Json& config : {Json{{"name", "anna"}}, account(Json::object())}) {
    auto collector = live.collector(config);
    common::ConsoleCapture console;
    EXPECT_EQ(collector.collect(), Json::array());
    EXPECT_EQ(console.lines().back(), "No enabled collection methods.");
    EXPECT_TRUE(collector.listener->is_running);
  }
}

// Names no max_reels, so a case that uses it falls back to the account's limit or to the default.
const Json enabled = {{"enabled", true}};

// An unknown method returns after the parser's limits are set and before any navigation, so one
// browser serves the whole table.
TEST(AccountCollector, ChoosesTheLimitByPresenceAndConvertsTheStaleWindow) {
  // The printed limit and the parser's target are kept apart because they can differ: a limit of 0
  // is printed as 0, but the parser gets 1.
  struct Case {
    const char* name;
    Json method;
    Json account_max_reels;  // null: the key is absent
    Json stale_window;       // null: the key is absent
    const char* max_reels_line;
    int64_t target;
    int64_t window;
  };
  // Without any limit the default is 300, and without a window it is 30. The method's limit counts
  // as soon as its key is present, so 0 beats the account's 20. A window given as text "12"
  // becomes 12, 7.9 is cut to 7, and 0 is raised to 1.
  const std::vector<Case> cases{
      {"account limit", enabled, 20, nullptr, "MAX REELS: 20", 20, 30},
      {"default limit", enabled, nullptr, nullptr, "MAX REELS: 300", 300, 30},
      {"method limit 0", {{"enabled", true}, {"max_reels", 0}}, 20, nullptr, "MAX REELS: 0", 1, 30},
      {"method limit first", {{"enabled", true}, {"max_reels", 4}}, 20, nullptr, "MAX REELS: 4", 4, 30},
      {"window as text", enabled, nullptr, "12", "MAX REELS: 300", 300, 12},
      {"window real", enabled, nullptr, 7.9, "MAX REELS: 300", 300, 7},
      {"window 0", enabled, nullptr, 0, "MAX REELS: 300", 300, 1},
  };
  LiveAccount live;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json config = {{"name", "anna"}, {"collection_methods", {{"stories", c.method}}}};
    if (!c.account_max_reels.is_null()) config["max_reels"] = c.account_max_reels;
    // The key is left out rather than set to null, because a window that is present but null is an
    // error.
    if (!c.stale_window.is_null()) config["max_stale_after_window"] = c.stale_window;
    auto collector = live.collector(config);
    // collect() is not called here, so the collector has to be initialized before collect_method
    // can be used on its own.
    ASSERT_TRUE(collector.initialize());

    common::ConsoleCapture console;
    EXPECT_EQ(collector.collect_method("stories"), Json::array());
    EXPECT_TRUE(has_line(console.lines(), c.max_reels_line));
    EXPECT_EQ(collector.parser->target_valid_reels, c.target);
    EXPECT_EQ(collector.parser->max_stale_after_window, c.window);
    EXPECT_EQ(collector.parser->current_collection_method, "stories");
  }
}

// The text "7.5" is refused although the number 7.9 is accepted and cut to 7: only text that reads
// as a whole number is converted.
TEST(AccountCollector, AStaleWindowThatIsNoWholeNumberIsAnError) {
  LiveAccount live;
  for (const Json& window : {Json(nullptr), Json("7.5"), Json("many")}) {
    Json config = {{"name", "anna"}, {"max_stale_after_window", window},
                   {"collection_methods", {{"stories", enabled}}}};
    auto collector = live.collector(config);
    ASSERT_TRUE(collector.initialize());
    common::ConsoleCapture console;
    EXPECT_THROW(collector.collect_method("stories"), std::invalid_argument) << window;
  }
}

TEST(AccountCollector, AStopDuringTheFirstMethodSkipsTheSecondAndKeepsTheRecords) {
  LiveAccount live;
  live.feed.standin.set_graphql_bodies({standin_body({standin_media("A", 1), standin_media("B", 2)})});
  NavigatorTimings timings = quick_timings();
  // A long wait, so that the stop finds the first method still waiting for data instead of already
  // finished.
  timings.graphql_wait = 30;
  auto collector = live.collector(account({{"reels_feed", {{"enabled", true}}},
                                           {"home_feed", {{"enabled", true}}}}),
                                  timings);

  // collect() blocks the test's thread, so the stop has to come from another one.
  std::thread stopper([&] {
    // The first scroll fetches the second body; the wait for its data follows it, and either
    // sees the stop.
    (void)test::eventually([&] { return live.feed.standin.graphql_requests() >= 2; }, 20s);
    // Requested even when the wait above runs out, so that collect() is still told to end.
    common::request_stop();
  });
  common::ConsoleCapture console;
  const Json records = collector.collect();
  // Must come before the end of the test: destroying a thread that was not joined terminates the
  // program, and this one uses `live` by reference.
  stopper.join();

  EXPECT_EQ(codes(records), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(collector.interrupted);
  const auto lines = console.lines();
  EXPECT_TRUE(has_line(lines, "Collection interrupted while waiting for Instagram data."));
  EXPECT_TRUE(has_line(lines, "Account collection stopped before all methods completed."));
  EXPECT_FALSE(has_line(lines, "START COLLECTION METHOD: home_feed"));
  // The skipped home_feed is counted too: the number covers the enabled methods, not those that
  // were started.
  EXPECT_TRUE(has_line(lines, "METHODS EXECUTED: 2"));
  EXPECT_TRUE(has_line(lines, "TOTAL REELS: 2"));
  const auto targets = live.feed.standin.requested_targets();
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/"), 0);
}

}  // namespace
}  // namespace pinemoth::collection
