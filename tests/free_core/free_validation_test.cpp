/*
 * Checks the reel validator in three layers: validate_reels on small JSON lists,
 * validate_and_classify, which also ranks what was kept, and FreeValidationRunner, which reads
 * reels from a database and writes ranked results back. The tests pass a fixed time, so ages do
 * not depend on the day they run; one call leaves it out to exercise the system clock. The helpers
 * reduce reels and rejections to short strings, so one comparison covers content, count and order.
 */
#include "free_core/free_validation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "common/web_origin.hpp"
#include "free_core/free_database.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::free_core {
namespace {

// Every relative age here is counted back from this moment. A `taken_at` of 1699999000, for
// instance, is 1000 seconds old.
constexpr double kNow = 1'700'000'000.0;
constexpr double kHour = 3600.0;

// "code:reason" for each rejected reel, the code being the reel's `shortcode` as it was read.
std::vector<std::string> reasons(const Json& rejected) {
  // The shortcode goes through value_or_null and text_form because a rejected entry may have none;
  // the expectation then reads "None:missing_shortcode".
  std::vector<std::string> out;
  for (const auto& entry : rejected) {
    out.push_back(common::text_form(common::value_or_null(entry["reel"], "shortcode")) + ":" +
                  entry["reason"].get<std::string>());
  }
  return out;
}

// Reading the shortcode as a string also checks its type: the numeric id 17 must have become the
// text "17" by the time the reel is kept.
std::vector<std::string> codes(const Json& reels) {
  std::vector<std::string> out;
  for (const auto& reel : reels) out.push_back(reel["shortcode"].get<std::string>());
  return out;
}

TEST(FreeValidation, WhichReelsAreKept) {
  struct Case {
    std::string name;
    std::string reels;
    // Held as Json because the limit may be a number, a fraction, text or null.
    Json max_hours;
    std::vector<std::string> valid;
    std::vector<std::string> rejected;
  };
  // 168 hours are 604800 seconds, so `edge` is 1699395200 and `old` is 1699395199. A reel exactly
  // at the limit stays and one second more rejects it. The cast to long long drops the decimals
  // that std::to_string would add to a double.
  const std::string old = std::to_string(static_cast<long long>(kNow - 168 * kHour - 1));
  const std::string edge = std::to_string(static_cast<long long>(kNow - 168 * kHour));
  // The rows also fix the order of the checks. A repeat is found before the age is looked at, so a
  // reel that is both gets duplicate_shortcode. A code counts as seen even if its first reel was
  // too old: the second "r" is one second old and still a duplicate. An empty shortcode falls back
  // to `code`, one of blanks does not. A limit of 0, null or below zero turns the age test off.
  const std::vector<Case> cases = {
      {"trimmed repeat", R"([{"shortcode": " a "}, {"shortcode": "a"}])", 168, {"a"}, {"a:duplicate_shortcode"}},
      {"case differs", R"([{"shortcode": "Ab"}, {"shortcode": "aB"}])", 168, {"Ab", "aB"}, {}},
      {"empty shortcode, code used", R"([{"shortcode": "", "code": "c1"}])", 168, {"c1"}, {}},
      {"white space only", R"([{"shortcode": "  ", "code": "c1"}])", 168, {}, {"  :missing_shortcode"}},
      {"id only", R"([{"id": 17}])", 168, {"17"}, {}},
      {"not mappings", R"(["text", 5, null, [1]])", 168, {},
       {"None:missing_shortcode", "None:missing_shortcode", "None:missing_shortcode", "None:missing_shortcode"}},
      {"exactly the limit", "[{\"shortcode\": \"e\", \"taken_at\": \"" + edge + "\"}]", 168, {"e"}, {}},
      {"a second older", "[{\"shortcode\": \"o\", \"taken_at\": " + old + "}]", 168, {}, {"o:too_old"}},
      {"future", R"([{"shortcode": "f", "taken_at": 1800000000}])", 168, {"f"}, {}},
      {"null taken_at hides timestamp", R"([{"shortcode": "n", "taken_at": null, "timestamp": 1}])", 168, {"n"}, {}},
      {"timestamp alone", R"([{"shortcode": "t", "timestamp": 1}])", 168, {}, {"t:too_old"}},
      {"published_at alone", R"([{"shortcode": "p", "published_at": "2000-01-01T00:00:00Z"}])", 168, {}, {"p:too_old"}},
      {"zero is the epoch", R"([{"shortcode": "z", "taken_at": 0}, {"shortcode": "y", "taken_at": "0"}])", 168, {},
       {"z:too_old", "y:too_old"}},
      {"unreadable time passes", R"([{"shortcode": "u", "taken_at": "soon"}, {"shortcode": "v", "taken_at": ""}])",
       168, {"u", "v"}, {}},
      {"limit 0", R"([{"shortcode": "z", "taken_at": 0}])", 0, {"z"}, {}},
      {"limit null", R"([{"shortcode": "z", "taken_at": 0}])", nullptr, {"z"}, {}},
      {"limit negative", R"([{"shortcode": "z", "taken_at": 0}])", -5, {"z"}, {}},
      {"limit fraction", "[{\"shortcode\": \"h\", \"taken_at\": " + std::to_string(kNow - kHour) + "}]", 0.5, {},
       {"h:too_old"}},
      {"limit text", "[{\"shortcode\": \"h\", \"taken_at\": " + std::to_string(kNow - kHour) + "}]", " 2 ", {"h"}, {}},
      {"too old, then repeat",
       R"([{"shortcode": "r", "taken_at": 1}, {"shortcode": "r", "taken_at": 1699999999}])", 168, {},
       {"r:too_old", "r:duplicate_shortcode"}},
      {"repeat that is also too old", R"([{"shortcode": "d"}, {"shortcode": "d", "taken_at": 1}])", 168, {"d"},
       {"d:duplicate_shortcode"}},
  };
  for (const auto& c : cases) {
    // The pair holds the kept reels first and the rejected ones second, both in input order.
    const auto [valid, rejected] = validate_reels(Json::parse(c.reels), c.max_hours, kNow);
    EXPECT_EQ(codes(valid), c.valid) << c.name;
    EXPECT_EQ(reasons(rejected), c.rejected) << c.name;
  }
}

// A key that is present wins over its alias even when null: `likes` null gives 0 although
// `like_count` says 50. The text "7" becomes 7, "12.5" is cut to 12 and a share count of -3
// becomes 0. An empty `url` takes the permalink; without one, the address is built from the
// shortcode.
TEST(FreeValidation, NormalisesTheKeptCopy) {
  const Json reels = Json::parse(R"([
    {"code": " k1 ", "url": "", "permalink": "https://example.test/p/k1/", "likes": null, "like_count": 50,
     "comment_count": "7", "share_count": -3, "taken_at": "1699999000", "extra": [1]},
    {"shortcode": "k2", "url": null, "likes": "12.5", "comments": 1, "reposts": 2},
    {"shortcode": "k3", "url": "https://kept.test/"}])");
  // Kept for comparison, since the normalised values must go into copies and leave the caller's
  // list as it was.
  const Json before = reels;
  const auto [valid, rejected] = validate_reels(reels, 168, kNow);
  EXPECT_EQ(reels, before);
  EXPECT_TRUE(rejected.empty());
  // Keys the input lacked follow its own, as shortcode, likes, comments, reposts, url.
  EXPECT_EQ(common::to_one_line_text(valid[0]),
            R"({"code": " k1 ", "url": "https://example.test/p/k1/", "permalink": "https://example.test/p/k1/", )"
            R"("likes": 0, "like_count": 50, "comment_count": "7", "share_count": -3, "taken_at": "1699999000", )"
            R"("extra": [1], "shortcode": "k1", "comments": 7, "reposts": 0})");
  // The null `url` is filled in where it stood, so it still comes second.
  EXPECT_EQ(common::to_one_line_text(valid[1]),
            R"({"shortcode": "k2", "url": ")" + common::instagram_origin() +
                R"(/reel/k2/", "likes": 12, "comments": 1, "reposts": 2})");
  EXPECT_EQ(valid[2]["url"], "https://kept.test/");
}

// The rejected copy keeps the blanks around " a " and the text "9", although the duplicate was
// found by the trimmed code.
TEST(FreeValidation, RejectedReelIsTheCopyAsRead) {
  const auto [valid, rejected] =
      validate_reels(Json::parse(R"([{"shortcode": "a"}, {"shortcode": " a ", "likes": "9", "taken_at": 1}])"), 168, kNow);
  // ASSERT, because the next check reads element 0.
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(common::to_one_line_text(rejected[0]),
            R"({"reel": {"shortcode": " a ", "likes": "9", "taken_at": 1}, "reason": "duplicate_shortcode"})");
}

// An unreadable limit or time stops the whole call, unlike an unreadable `taken_at`, which lets
// its reel pass.
TEST(FreeValidation, UnreadableNowOrLimitFailsTheCall) {
  const Json reels = Json::parse(R"([{"shortcode": "a"}])");
  EXPECT_THROW(validate_reels(reels, "a week", kNow), std::invalid_argument);
  EXPECT_THROW(validate_reels(reels, Json::array({168}), kNow), std::invalid_argument);
  EXPECT_THROW(validate_reels(reels, 168, "noon"), std::invalid_argument);
  EXPECT_THROW(validate_reels(reels, 168, Json::object({{"t", 1}})), std::invalid_argument);
  // Null in place of a list counts as no reels and does not throw.
  const auto [valid, rejected] = validate_reels(nullptr);
  EXPECT_TRUE(valid.empty() && rejected.empty());
  // The system clock serves when no time is given.
  EXPECT_EQ(validate_reels(Json::parse(R"([{"shortcode": "a", "taken_at": 1}])")).second.size(), 1u);
}

// Null keeps "no readable time" apart from time 0. The age test relies on this: a reel with
// `taken_at` "soon" passes, one with 0 is the epoch and too old.
TEST(FreeValidation, TimeReaderGivesNullWhereTheClassifierGivesZero) {
  using free_validation::_timestamp;
  for (const Json& none : {Json(), Json(""), Json(" "), Json("abc"), Json::array()}) {
    EXPECT_TRUE(_timestamp(none).is_null()) << none;
  }
  EXPECT_EQ(_timestamp(0), 0.0);
  EXPECT_EQ(_timestamp("2024-05-01T10:00:00Z"), 1714557600.0);
  // Blanks are trimmed and the fraction is cut, not rounded.
  EXPECT_EQ(free_validation::_to_int(" 12.9 "), 12);
}

// "high" and "timestamp_only" both have 30 likes, so time decides. "timestamp_only" is really the
// newer one, but comes second because its ranking time is 0.
TEST(FreeValidation, ClassifiesTheValidReels) {
  const auto [ranked, rejected] = validate_and_classify(Json::parse(R"([
    {"shortcode": "low", "likes": 3, "taken_at": "1699999000"},
    {"shortcode": "timestamp_only", "likes": 30, "timestamp": 1699999990},
    {"shortcode": "high", "like_count": 30, "taken_at": "1699999000"},
    {"shortcode": "low"}])"), 168, kNow);
  // Timed only by `timestamp`, a reel is age-tested but ranked with time 0.
  EXPECT_EQ(codes(ranked), (std::vector<std::string>{"high", "timestamp_only", "low"}));
  EXPECT_EQ(ranked[0]["free_rank"], 1);
  EXPECT_EQ(ranked[0]["free_score"], 10.0);
  EXPECT_EQ(reasons(rejected), std::vector<std::string>{"low:duplicate_shortcode"});
}

// Stored reels in, ranked results out, through a real database file.
class FreeValidationRunnerTest : public ::testing::Test {
 protected:
  // Reposts stay 0, so only likes, comments and age tell the records apart.
  Json record(const std::string& code, int likes, int comments, double hours_ago) {
    return Json{{"shortcode", code},
                {"url", common::instagram_origin() + "/reels/" + code + "/"},
                {"username", "anna"},
                {"user_id", "42"},
                {"likes", likes},
                {"comments", comments},
                {"reposts", 0},
                {"taken_at", static_cast<long long>(kNow - hours_ago * kHour)},
                {"caption", "c " + code},
                {"collection_method", "reels_feed"},
                {"collector", "main"}};
  }

  // Must stay declared before `database`, whose path is built from it; members are built in this
  // order and destroyed in reverse.
  test::TempDir dir;
  FreeDatabase database{dir / "data" / "free_reels.db"};
};

TEST_F(FreeValidationRunnerTest, RanksStoredReelsAndReplacesTheResults) {
  // "old" has the most likes but is 200 hours old, past the default limit of 168. The other three
  // besides "top" score the same, so they come newest first: 1, 2 and 10 hours.
  database.save_reels(Json::array({record("mid", 30, 0, 2), record("top", 60, 3, 5), record("old", 900, 0, 200),
                                   record("tie_old", 30, 0, 10), record("tie_new", 0, 30, 1)}));
  FreeValidationRunner runner(database);
  EXPECT_EQ(runner.max_reel_age_hours, 168);
  const Json result = runner.run(kNow);

  EXPECT_EQ(result["input_count"], 5);
  EXPECT_EQ(result["valid_count"], 4);
  EXPECT_EQ(result["rejected_count"], 1);
  EXPECT_EQ(result["saved_count"], 4);
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"input_count", "valid_count", "rejected_count", "saved_count",
                                            "rejected", "results"}));
  EXPECT_EQ(reasons(result["rejected"]), std::vector<std::string>{"old:too_old"});
  EXPECT_EQ(codes(result["results"]), (std::vector<std::string>{"top", "tie_new", "mid", "tie_old"}));

  // Read back from the database, to show that the run saved the ranking and did not just return
  // it.
  const Json stored = database.get_results();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(codes(stored), (std::vector<std::string>{"top", "tie_new", "mid", "tie_old"}));
  EXPECT_EQ(stored[0]["free_rank"], 1);
  EXPECT_EQ(stored[0]["likes"], 60);
  EXPECT_EQ(stored[0]["comments"], 3);
  // Equals (60 + 3 + 0) / 3.
  EXPECT_EQ(stored[0]["free_score"], 21.0);
  // Saved as a number, the time comes back as text: "1699982000".
  EXPECT_EQ(stored[0]["taken_at"], std::to_string(static_cast<long long>(kNow - 5 * kHour)));
  EXPECT_EQ(stored[0]["username"], "anna");
  EXPECT_EQ(stored[3]["free_rank"], 4);

  // A second run with a wider limit replaces the first run's results.
  FreeValidationRunner wider(database, 500);
  const Json second = wider.run(kNow);
  EXPECT_EQ(second["valid_count"], 5);
  EXPECT_EQ(codes(database.get_results()), (std::vector<std::string>{"old", "top", "tie_new", "mid", "tie_old"}));

  // An empty store leaves no results at all: with the reels stored again, none is ranked.
  database.clear_collection_data();
  // Puts ranked rows back, so that the run on an empty store has something to remove.
  database.save_results(second["results"]);
  const Json empty = wider.run(kNow);
  EXPECT_EQ(common::to_one_line_text(empty),
            R"({"input_count": 0, "valid_count": 0, "rejected_count": 0, "saved_count": 0, "rejected": [], "results": []})");
  // "top" was among the rows put back, so a rank left behind could show up again with its reel.
  database.save_reels(Json::array({record("top", 60, 3, 5)}));
  EXPECT_TRUE(database.get_results().empty());
}

}  // namespace
}  // namespace pinemoth::free_core
