#include "collection/graphql_parser.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/console.hpp"
#include "common/json_form.hpp"
#include "common/web_origin.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::collection {
namespace {

using common::ConsoleCapture;

// The frozen "now", in seconds. Literal times in the bodies are read against it: 1699996400 is one
// hour old, and under the usual limit of 168 hours (604800 seconds) the oldest accepted time is
// 1699395200.
constexpr double kNow = 1'700'000'000.0;

// A parser at a fixed time, with the context a pipeline run gives it.
GraphQLParser parser_at_fixed_time(Json max_reel_age_hours = 168) {
  // The limit stays a Json value up to the constructor, so that tests can pass a bool, a fraction
  // or a text and see how the age test treats each.
  GraphQLParser parser(std::move(max_reel_age_hours));
  // The clock must be replaced before the first parse: it decides both the age of a medium and the
  // collected_at of its record.
  parser.wall_clock = [] { return kNow; };
  // These values reappear in each record: "main" as collector, nulls for category, language and
  // country, and "reels_feed" as collection_method, which is also the method in the NEW REEL line.
  parser.set_context("main", nullptr, nullptr, nullptr, "reels_feed");
  return parser;
}

// A media object published `hours_ago` hours before kNow.
Json medium(const std::string& code, double hours_ago) {
  // There is no like_count, so a record made from this has 0 likes. A negative hours_ago gives a
  // time in the future. The time is a double, not an integer as in the literal bodies.
  return Json{{"code", code}, {"user", {{"username", "u"}}}, {"taken_at", kNow - hours_ago * 3600.0}};
}

Json fixture(const std::string& name) {
  return common::parse_json_text(test::read_file(test::fixture_path("collection/fixtures/" + name)));
}

// Lists the keys in the map's own order, which the tests rely on as the order of first collection.
// The result is text, so a numeric key loses its type here; ShortcodeForms checks the records' own
// shortcode field for that reason.
std::vector<std::string> shortcodes(const GraphQLParser& parser) {
  std::vector<std::string> codes;
  for (const auto& [code, record] : parser.reels) codes.push_back(common::text_form(code));
  return codes;
}

TEST(GraphQLParser, WalksAnInstagramShapedBody) {
  GraphQLParser parser = parser_at_fixed_time();
  // The capture has to exist before parse, because the lines are printed while the walk is going
  // on.
  ConsoleCapture console;
  const ReelMap& reels = parser.parse(fixture("clips_feed.json"));

  // Nested media come after their holder; a repeat, a medium without `user`, a too-old one and a
  // shortcode first seen without `taken_at` leave no record.
  EXPECT_EQ(shortcodes(parser), (std::vector<std::string>{"C4xYz12AbQ", "DtxtTaken", "Ubox", "Ccar1", "Deep1"}));
  // An accepted medium prints two lines and a rejected one a single line, so five records and one
  // rejection make eleven. A null like count prints as None, while a missing one prints as 0. The
  // running total does not move on a rejection.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{
                                 "NEW REEL: anna.k | method: reels_feed | likes: 1200",
                                 "TOTAL REELS: 1",
                                 "NEW REEL: ben | method: reels_feed | likes: None",
                                 "TOTAL REELS: 2",
                                 "NEW REEL: inner | method: reels_feed | likes: 0",
                                 "TOTAL REELS: 3",
                                 "NEW REEL: ben | method: reels_feed | likes: 5",
                                 "TOTAL REELS: 4",
                                 "OLD REEL REJECTED: Old1 | age: 170.25 hours | max: 168 hours",
                                 "NEW REEL: unknown | method: reels_feed | likes: 0",
                                 "TOTAL REELS: 5",
                             }));
  EXPECT_EQ(parser.stale_reels_seen, 0);  // Deep1 came after Old1

  const Json full = *reels.find("C4xYz12AbQ");
  const Json expected = Json::parse(R"({
    "shortcode": "C4xYz12AbQ", "url": ")" + common::instagram_origin() + R"(/reels/C4xYz12AbQ/",
    "username": "anna.k", "user_id": "42", "likes": 1200, "comments": 30, "reposts": 4,
    "taken_at": 1699996400, "caption": "Sunset #reels", "has_audio": true, "is_video": true,
    "collector": "main", "category": null, "language": null, "country": null,
    "collection_method": "reels_feed", "collected_at": 1700000000.0})");
  // Comparing the texts pins the order of the members as well as their values, so moving a field
  // in the record fails here.
  EXPECT_EQ(common::to_one_line_text(full), common::to_one_line_text(expected));

  const Json sparse = *reels.find("DtxtTaken");
  EXPECT_EQ(sparse["taken_at"], "1699992800");  // kept as delivered
  EXPECT_EQ(sparse["user_id"], 7);
  EXPECT_TRUE(sparse["likes"].is_null());
  EXPECT_EQ(sparse["comments"], 0);
  EXPECT_EQ(sparse["reposts"], 0);
  EXPECT_TRUE(sparse["caption"].is_null());
  EXPECT_EQ(sparse["has_audio"], false);
  EXPECT_EQ(sparse["is_video"], false);
  EXPECT_EQ((*reels.find("Ccar1"))["is_video"], true);  // media_type 2.0
  EXPECT_EQ((*reels.find("Deep1"))["username"], "unknown");

  const Json list = parser.get_reels();
  // Stops the test on a wrong size, since the next line indexes the list.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], full);
}

// Shows how each record field falls back. A missing member gets a default, but a member that is
// present and null stays null, and a value of an unexpected type is passed on unconverted in
// fields such as likes and has_audio.
TEST(GraphQLParser, RecordFieldsFromOddMedia) {
  struct Case {
    const char* medium_members;  // members added to {"code": "X", "taken_at": <now>}
    const char* key;
    const char* expected;
  };
  // A user that is null or a plain text counts as having no members, giving "unknown" and a null
  // user_id; a user whose username is null keeps that null. is_video needs a number equal to 2, so
  // "2" and true give false. A caption is taken only from the text member of an object, and an
  // empty text is kept as empty, not turned into null.
  const Case cases[] = {
      {R"("user": null)", "username", R"("unknown")"},
      {R"("user": null)", "user_id", "null"},
      {R"("user": "anna")", "username", R"("unknown")"},
      {R"("user": {})", "username", R"("unknown")"},
      {R"("user": {"username": null, "pk": 5})", "username", "null"},
      {R"("user": {"username": null, "pk": 5})", "user_id", "5"},
      {R"("user": {})", "likes", "0"},
      {R"("user": {}, "like_count": null)", "likes", "null"},
      {R"("user": {}, "like_count": "12")", "likes", R"("12")"},
      {R"("user": {}, "media_type": 2)", "is_video", "true"},
      {R"("user": {}, "media_type": 2.0)", "is_video", "true"},
      {R"("user": {}, "media_type": "2")", "is_video", "false"},
      {R"("user": {}, "media_type": null)", "is_video", "false"},
      {R"("user": {}, "media_type": true)", "is_video", "false"},
      {R"("user": {}, "caption": "plain text")", "caption", "null"},
      {R"("user": {}, "caption": {})", "caption", "null"},
      {R"("user": {}, "caption": {"text": ""})", "caption", R"("")"},
      {R"("user": {}, "has_audio": null)", "has_audio", "null"},
      {R"("user": {}, "has_audio": "yes")", "has_audio", R"("yes")"},
  };
  for (const auto& c : cases) {
    // A fresh parser for each case is required: all media share the code X, and a second X in the
    // same parser would be skipped as already scanned.
    GraphQLParser parser = parser_at_fixed_time();
    ConsoleCapture console;
    // The time equals kNow, so the age is 0 hours and the age test cannot interfere with the field
    // under test.
    Json item = Json::parse(std::string(R"({"code": "X", "taken_at": 1700000000, )") + c.medium_members + "}");
    parser.parse(item);
    ASSERT_EQ(parser.count(), 1) << c.medium_members;
    // The expected value is parsed as JSON, so null in the table means a JSON null and a text
    // needs its own quotes.
    EXPECT_EQ(parser.get_reels()[0][c.key], Json::parse(c.expected)) << c.medium_members << " -> " << c.key;
  }
}

// Numbers that are equal count as one shortcode whatever their JSON type, but a number and a text
// with the same digits do not. Three media therefore leave two records: 12345.0 is dropped as a
// repeat of 12345, and "12345" is new.
TEST(GraphQLParser, ShortcodeForms) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  Json a = medium("x", 1);
  a["code"] = 12345;
  Json b = medium("x", 1);
  b["code"] = 12345.0;  // the same shortcode as the integer
  Json c = medium("x", 1);
  c["code"] = "12345";  // a text is another shortcode
  parser.parse(Json::array({a, b, c}));
  ASSERT_EQ(parser.count(), 2);
  EXPECT_EQ(parser.get_reels()[0]["url"], common::instagram_origin() + "/reels/12345/");
  EXPECT_EQ(parser.get_reels()[0]["shortcode"], 12345);
  EXPECT_EQ(parser.get_reels()[1]["shortcode"], "12345");
}

// The limit itself is still accepted; only an age above it is rejected. The printed age is rounded
// to two decimals and keeps at least one.
TEST(GraphQLParser, AgeLimitAndItsLine) {
  struct Case {
    double hours_ago;
    Json max;
    bool accepted;
    const char* line;  // the rejection line, when rejected
  };
  // One second over the limit is 168.00028 hours, which is rejected although its line shows 168.0.
  // A limit of true counts as 1 in the comparison, so 2.0 hours is too old, yet it prints as True.
  const Case cases[] = {
      {168.0, 168, true, ""},
      {-5.0, 168, true, ""},  // a future taken_at
      {168.0 + 1.0 / 3600.0, 168, false, "OLD REEL REJECTED: X | age: 168.0 hours | max: 168 hours"},
      {170.0, 168, false, "OLD REEL REJECTED: X | age: 170.0 hours | max: 168 hours"},
      {170.254, 168, false, "OLD REEL REJECTED: X | age: 170.25 hours | max: 168 hours"},
      {200.5, 168.5, false, "OLD REEL REJECTED: X | age: 200.5 hours | max: 168.5 hours"},
      {2.0, true, false, "OLD REEL REJECTED: X | age: 2.0 hours | max: True hours"},
  };
  for (const auto& c : cases) {
    GraphQLParser parser = parser_at_fixed_time(c.max);
    ConsoleCapture console;
    parser.parse(medium("X", c.hours_ago));
    EXPECT_EQ(parser.count(), c.accepted ? 1 : 0) << c.hours_ago;
    // Accepted media print lines too, but those are checked in other tests; here only the
    // rejection line matters.
    if (!c.accepted) {
      EXPECT_EQ(console.lines(), std::vector<std::string>{c.line});
    }
  }
}

// Text times may have spaces around them and an exponent: " 1e9 " becomes 1000000000, over 194000
// hours before kNow, and is rejected. "1699999000" is 1000 seconds old and passes, and its record
// keeps the text.
TEST(GraphQLParser, TakenAtAsTextIsConvertedForTheAgeOnly) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  parser.parse(Json::parse(R"([{"code": "old", "user": {}, "taken_at": " 1e9 "},
                              {"code": "new", "user": {}, "taken_at": "1699999000"}])"));
  EXPECT_EQ(shortcodes(parser), std::vector<std::string>{"new"});
  EXPECT_EQ(parser.get_reels()[0]["taken_at"], "1699999000");
  // The first medium raised the counter to 1 and the accepted second one set it back to 0.
  EXPECT_EQ(parser.stale_reels_seen, 0);
}

// Two kinds of silent skip. An empty, null or zero code is dropped before anything is remembered.
// A usable code with a missing or unusable time leaves no record, but its shortcode is remembered.
TEST(GraphQLParser, QuietSkipsPrintNothing) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  parser.parse(Json::parse(R"([
    {"code": "", "user": {}, "taken_at": 1699999000},
    {"code": null, "user": {}, "taken_at": 1699999000},
    {"code": 0, "user": {}, "taken_at": 1699999000},
    {"code": [], "user": {}, "taken_at": 1699999000},
    {"code": "a", "user": {}, "taken_at": 0},
    {"code": "b", "user": {}, "taken_at": ""},
    {"code": "c", "user": {}, "taken_at": "yesterday"},
    {"code": "d", "user": {}, "taken_at": [1699999000]},
    {"code": "e", "user": {}},
    {"code": "a", "user": {}, "taken_at": 1699999000},
    {"code": "e", "user": {}, "taken_at": 1699999000}
  ])"));
  EXPECT_EQ(parser.count(), 0);
  EXPECT_TRUE(console.lines().empty());
  // The five are a, b, c, d and e. Because they were remembered at first sight, the later a and e
  // with good times are skipped as repeats, which is why the count above stays 0.
  EXPECT_EQ(parser.scanned_shortcodes.size(), 5u);
}

// A failure inside one medium costs only that medium: it prints one line and the walk moves on to
// the next. Only the depth error, tested further down, leaves parse.
TEST(GraphQLParser, ErrorsInOneMediumAreReportedAndTheWalkGoesOn) {
  {
    GraphQLParser parser = parser_at_fixed_time();
    ConsoleCapture console;
    parser.parse(Json::parse(R"([{"code": ["a"], "user": {}, "taken_at": 1699999000},
                                {"code": {"k": 1}, "user": {}, "taken_at": 1699999000},
                                {"code": "ok", "user": {}, "taken_at": 1699999000}])"));
    const auto lines = console.lines();
    // Two error lines and the two lines of the accepted medium. A code that is a filled list or
    // object is an error, whereas the empty list in QuietSkipsPrintNothing is skipped silently.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Parser error: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Parser error: ", 0), 0u) << lines[1];
    EXPECT_EQ(shortcodes(parser), std::vector<std::string>{"ok"});
  }
  {
    // An age limit that is no number fails at the age test, after the shortcode was scanned.
    GraphQLParser parser = parser_at_fixed_time("168");
    ConsoleCapture console;
    parser.parse(medium("X", 1));
    EXPECT_EQ(parser.count(), 0);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].rfind("Parser error: ", 0), 0u);
    // The shortcode stays remembered despite the error, so the same medium would not be tried
    // again until new limits are set.
    EXPECT_TRUE(parser.scanned_shortcodes.contains(shortcode_key("X")));
  }
}

// The stale counter measures an unbroken run, not a total: o1 and o2 bring it to 2, n1 sets it to
// 0, and o3 and o4 bring it to 2 again, one short of the window of 3.
TEST(GraphQLParser, StaleRunAndStopRule) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  // A target of 100 is out of reach here, so only the stale window can end the collection.
  parser.set_collection_limits(100, 3);
  for (const auto& [code, hours] : std::vector<std::pair<std::string, double>>{
           {"o1", 200}, {"o2", 200}, {"n1", 1}, {"o3", 200}, {"o4", 200}}) {
    parser.parse(medium(code, hours));
  }
  EXPECT_EQ(parser.stale_reels_seen, 2);
  EXPECT_FALSE(parser.should_stop_collection());
  EXPECT_FALSE(parser.collection_stop_reason.has_value());

  // Repeats and media without code or taken_at neither lengthen nor break the run.
  parser.parse(Json::parse(R"([{"code": "o4", "user": {}, "taken_at": 1}, {"code": "n1", "user": {}, "taken_at": 1699999000},
                              {"user": {}, "taken_at": 1699999000}, {"code": "x", "user": {}}])"));
  EXPECT_EQ(parser.stale_reels_seen, 2);

  parser.parse(medium("o5", 200));
  EXPECT_EQ(parser.stale_reels_seen, 3);
  EXPECT_TRUE(parser.should_stop_collection());
  EXPECT_EQ(parser.collection_stop_reason, "stale_reel_boundary_reached");
}

TEST(GraphQLParser, StopRulePrecedenceAndDefaults) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  // Before any limits only the stale window of 30 can stop.
  EXPECT_EQ(parser.target_valid_reels, 0);
  // One record is already present while the target is still 0. Collection goes on, so a target of
  // 0 means that no target applies, not that it has been met.
  parser.parse(medium("n1", 1));
  // Adds o0 to o28, a run of 29 and one below the default window; o29 then makes it 30.
  for (int i = 0; i < 29; ++i) parser.parse(medium("o" + std::to_string(i), 200));
  EXPECT_FALSE(parser.should_stop_collection());
  parser.parse(medium("o29", 200));
  EXPECT_TRUE(parser.should_stop_collection());
  EXPECT_EQ(parser.collection_stop_reason, "stale_reel_boundary_reached");

  // Both tests true: the target wins.
  parser.set_collection_limits(1, 1);
  // Removes the record of n1 so that n2 alone makes up the target of 1. The limits just set
  // survive the clear.
  parser.clear();
  parser.parse(Json::array({medium("n2", 1), medium("o30", 200)}));
  EXPECT_EQ(parser.count(), 1);
  EXPECT_EQ(parser.stale_reels_seen, 1);
  EXPECT_TRUE(parser.should_stop_collection());
  EXPECT_EQ(parser.collection_stop_reason, "target_valid_reels_reached");
}

// Limits are converted to whole numbers and then raised to at least 1. Numbers lose their
// fraction, so 2.9 becomes 2 and -2.5 becomes -2, then 1. Texts must hold a whole number, with
// spaces allowed, and a bool counts as 1 or 0.
TEST(GraphQLParser, CollectionLimits) {
  struct Case {
    Json target;
    Json window;
    std::int64_t expected_target;
    std::int64_t expected_window;
  };
  const Case cases[] = {
      {0, 0, 1, 1}, {"7", 2.9, 7, 2}, {" -3 ", true, 1, 1}, {false, -2.5, 1, 1}, {50, 30, 50, 30},
  };
  for (const auto& c : cases) {
    GraphQLParser parser = parser_at_fixed_time();
    parser.set_collection_limits(c.target, c.window);
    EXPECT_EQ(parser.target_valid_reels, c.expected_target) << c.target;
    EXPECT_EQ(parser.max_stale_after_window, c.expected_window) << c.window;
  }
  GraphQLParser parser = parser_at_fixed_time();
  parser.set_collection_limits(5);
  EXPECT_EQ(parser.max_stale_after_window, 30);
  // A fraction is cut off only when it comes as a number: the text "2.5" throws, as do null, a
  // word and a list.
  for (const Json& bad : {Json(), Json("2.5"), Json("seven"), Json::array({1})}) {
    EXPECT_THROW(parser.set_collection_limits(bad, 3), std::invalid_argument) << bad;
  }
  // The first limit is set before the second fails.
  EXPECT_THROW(parser.set_collection_limits(9, nullptr), std::invalid_argument);
  // A call that throws can thus leave the limits half changed, and a caller that catches the error
  // must not assume the old target still holds.
  EXPECT_EQ(parser.target_valid_reels, 9);
}

// The two resets differ. clear drops the records but still knows which shortcodes were scanned;
// set_collection_limits forgets those shortcodes.
TEST(GraphQLParser, ClearKeepsScannedShortcodesUntilNewLimits) {
  GraphQLParser parser = parser_at_fixed_time();
  const Json body = fixture("clips_feed.json");
  {
    ConsoleCapture console;
    parser.parse(body);
  }
  parser.clear();
  {
    ConsoleCapture console;
    parser.parse(body);
    EXPECT_EQ(parser.count(), 0);
    // Old1 prints no second rejection line either, because the check for repeats comes before the
    // age test.
    EXPECT_TRUE(console.lines().empty());
  }
  parser.set_collection_limits(10, 30);
  {
    ConsoleCapture console;
    parser.parse(body);
    // The same body gives all five records again, now that its shortcodes count as unseen.
    EXPECT_EQ(parser.count(), 5);
  }
  EXPECT_EQ(parser.current_collector, "main");  // context survives both
}

TEST(GraphQLParser, LaterRecordOfAShortcodeKeepsItsPlace) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  parser.parse(Json::array({medium("a", 1), medium("b", 1)}));
  parser.set_collection_limits(10, 30);  // forgets the scanned shortcodes, keeps the records
  Json again = medium("a", 2);
  again["like_count"] = 77;
  // The second record for a replaces the first as a whole, but keeps its position in front of b.
  parser.parse(again);
  EXPECT_EQ(shortcodes(parser), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parser.get_reels()[0]["likes"], 77);
}

// With the outermost array at depth 1, `inner` ends up at depth + 1. The depth tests below count
// from this.
std::string nested_arrays(std::size_t depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(GraphQLParser, DeepBodiesEndWithAnErrorNotACrash) {
  // This medium stands before the deep value in the array, so the walk reaches it first and its
  // record shows that work done before the error is kept.
  const std::string first = medium("first", 1).dump();
  const std::string deep_text = "[" + first + "," + nested_arrays(100'000, medium("deep", 1).dump()) + "]";

  // The plain parse builds the deep value without recursing; the walk refuses it.
  const Json deep = common::parse_json_text(deep_text);
  // The same parser serves the whole test, so the counts below add up: one record after the first
  // refusal, still one after the second, two at the end.
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  EXPECT_THROW(parser.parse(deep), BodyTooDeepError);
  EXPECT_EQ(shortcodes(parser), std::vector<std::string>{"first"});  // collected before the error

  // The bounded parse refuses it before building anything.
  EXPECT_THROW(common::parse_json_text(deep_text, GraphQLParser::MAX_WALK_DEPTH), Json::parse_error);

  // A deep value inside a medium is refused before the record copies it.
  const Json deep_likes = common::parse_json_text(
      R"({"code": "d", "user": {}, "taken_at": 1699999000, "like_count": )" + nested_arrays(100'000, "1") + "}");
  EXPECT_THROW(parser.parse(deep_likes), BodyTooDeepError);
  EXPECT_EQ(parser.count(), 1);

  // Nesting within the limit is walked as usual.
  parser.parse(common::parse_json_text(nested_arrays(GraphQLParser::MAX_WALK_DEPTH - 2, medium("inside", 1).dump())));
  // The wrapping arrays take MAX_WALK_DEPTH - 2 levels, the medium the next and its user object
  // the last one allowed.
  EXPECT_EQ(parser.count(), 2);
}

TEST(GraphQLParser, DepthLimitIsExact) {
  // The medium sits at depth `wrap + 1`; its like_count list one level below it.
  const auto body = [](std::size_t wrap) {
    return common::parse_json_text(
        nested_arrays(wrap, R"({"code": "d", "user": {}, "taken_at": 1699999000, "like_count": [1]})"));
  };
  const std::size_t limit = GraphQLParser::MAX_WALK_DEPTH;
  GraphQLParser fits = parser_at_fixed_time();
  ConsoleCapture console;
  // Here the medium is at limit - 1 and its list exactly at the limit, which is accepted. One more
  // array, as in the last check, puts the list at limit + 1 and the walk is refused.
  fits.parse(body(limit - 2));
  EXPECT_EQ(fits.count(), 1);
  GraphQLParser too_deep = parser_at_fixed_time();
  EXPECT_THROW(too_deep.parse(body(limit - 1)), BodyTooDeepError);
}

// What a parser makes of one body: records, console lines, and whether the walk was refused.
struct Outcome {
  std::string records;
  std::vector<std::string> lines;
  // Kept beside the records because a refused walk still leaves those collected before the error;
  // the two runs must agree on both.
  bool too_deep = false;
  std::int64_t stale = 0;
};

// Runs a body through a new parser, so no shortcode scanned for one outcome can affect the next.
// Only the depth error is turned into a result; any other exception fails the test.
Outcome outcome_of(const Json& body) {
  GraphQLParser parser = parser_at_fixed_time();
  ConsoleCapture console;
  Outcome outcome;
  try {
    parser.parse(body);
  } catch (const BodyTooDeepError&) {
    outcome.too_deep = true;
  }
  outcome.records = common::to_one_line_text(parser.get_reels());
  outcome.lines = console.lines();
  outcome.stale = parser.stale_reels_seen;
  return outcome;
}

TEST(GraphQLParser, TheBodyFilterChangesNoRecord) {
  const std::string m = medium("m", 1).dump();
  const auto liked = [](const char* code, int likes) {
    Json item = medium(code, 1);
    item["like_count"] = likes;
    return item.dump();
  };
  const std::string unread = R"("id": "x", "n": 3, "f": 1.5, "t": true, "z": null, "list": [1, "a", [2, {}]],)"
                             R"( "images": {"candidates": [{"url": "u", "width": 1}]}, "empty": {})";
  const std::string deep_unread = nested_arrays(GraphQLParser::MAX_WALK_DEPTH + 5, "1");
  const std::vector<std::pair<const char*, std::string>> bodies{
      {"the feed fixture", test::read_file(test::fixture_path("collection/fixtures/clips_feed.json"))},
      {"unread members around and inside media",
       R"({)" + unread + R"(, "edges": [1, {"node": {)" + unread + R"(, "media": {"code": "a", "pk": "9", )" + unread +
           R"(, "user": {"username": "u", "pk": 4, "full_name": "F", "pic": {"w": 1}}, "taken_at": 1699999000,)"
           R"( "like_count": 3, "comment_count": 2, "media_repost_count": 1, "has_audio": false, "media_type": 2,)"
           R"( "caption": {"text": "hi", "created_at": 5, "extra": [1]}}}}]})"},
      {"read values that are containers keep all they hold",
       R"({"code": {"k": [1, {"x": 2}]}, "user": {"username": {"a": 1, "b": [2]}, "pk": [1, null]},)"
       R"( "taken_at": 1699999000, "like_count": {"n": 1, "deep": {"m": 2}}, "caption": {"text": {"q": 1}},)"
       R"( "has_audio": [true], "media_type": {"v": 2}})"},
      {"media nested in unread containers and in read ones",
       R"({"a": {"b": [{"c": )" + medium("n1", 1).dump() + R"(}]}, "user": {"x": )" + medium("n2", 1).dump() +
           R"(}, "like_count": )" + medium("n3", 1).dump() + R"(, "code": "outer", "taken_at": 1699999000})"},
      {"a user or caption that is no mapping, or missing members",
       R"([{"code": "s", "user": "plain", "caption": 5, "taken_at": 1699999000},)"
       R"( {"code": "t", "user": [1, {"username": "v"}], "caption": ["text"], "taken_at": 1699999000}, {"code": "u", "user": null}])"},
      {"repeated keys",
       R"({"x": )" + m + R"(, "x": 5, "y": 5, "y": )" + medium("y", 1).dump() +
           R"(, "z": {"code": "z1", "user": {}, "taken_at": 1699999000, "code": "z2", "like_count": 1, "like_count": 9}})"},
      // A repeated key keeps the place of its first value, also when that value was left out.
      {"a repeat of a left-out container",
       R"({"a": {"x": 1}, "b": )" + liked("s", 1) + R"(, "a": )" + liked("s", 2) + "}"},
      {"a repeat of a left-out list", R"({"a": [1], "b": )" + liked("s", 1) + R"(, "a": )" + liked("s", 2) + "}"},
      {"a repeat of a left-out scalar after a kept medium",
       R"({"a": "x", "b": )" + liked("s", 1) + R"(, "a": )" + liked("s", 2) + "}"},
      {"a repeat inside a medium", R"({"code": "c", "user": {}, "taken_at": 1699999000, "a": {"x": 1}, "b": )" +
                                       liked("s", 1) + R"(, "a": )" + liked("s", 2) + "}"},
      {"a repeat moves the stale run", R"({"a": {}, "b": )" + medium("old", 300).dump() + R"(, "a": )" + m + "}"},
      {"old and quiet media",
       "[" + medium("old", 300).dump() + ", " + medium("ok", 2).dump() + R"(, {"code": "", "user": {}}, {"code": "nt", "user": {}}])"},
      {"an unread container past the walk's limit, then a medium",
       "[" + m + ", {\"skip\": " + deep_unread + "}, " + medium("after", 1).dump() + "]"},
      {"a medium just inside the limit", nested_arrays(GraphQLParser::MAX_WALK_DEPTH - 2, m)},
      {"a medium whose read value goes past the limit",
       nested_arrays(GraphQLParser::MAX_WALK_DEPTH - 3, R"({"code": "d", "user": {}, "taken_at": 1699999000, "like_count": [[1]]})")},
      {"a scalar body", R"("just text")"},
      {"an empty body", "{}"},
  };
  for (const auto& [name, text] : bodies) {
    SCOPED_TRACE(name);
    const Outcome whole = outcome_of(common::parse_json_text(text, common::MAX_NETWORK_JSON_DEPTH));
    const Outcome filtered =
        outcome_of(common::parse_json_text(text, common::MAX_NETWORK_JSON_DEPTH, GraphQLParser::body_filter()));
    EXPECT_EQ(filtered.records, whole.records);
    EXPECT_EQ(filtered.lines, whole.lines);
    EXPECT_EQ(filtered.too_deep, whole.too_deep);
    EXPECT_EQ(filtered.stale, whole.stale);
  }

  // The unread part is left out: a medium keeps only what the record is made of.
  const Json kept = common::parse_json_text(bodies[1].second, common::MAX_NETWORK_JSON_DEPTH, GraphQLParser::body_filter());
  EXPECT_EQ(common::to_one_line_text(kept),
            R"({"edges": [{"node": {"media": {"code": "a", "pk": "9", "user": {"username": "u", "pk": 4},)"
            R"( "taken_at": 1699999000, "like_count": 3, "comment_count": 2, "media_repost_count": 1,)"
            R"( "has_audio": false, "media_type": 2, "caption": {"text": "hi"}}}}]})");
}

}  // namespace
}  // namespace pinemoth::collection
