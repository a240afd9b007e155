/*
 * Checks the ranking of reels by the mean of their likes, comments and reposts. Two lenient
 * readers, one for counts and one for times, are tested on their own first. classify_reels then
 * uses such values to order the reels: higher mean first, newer first among equal means, and input
 * order when both agree. Its result is a list of copies carrying a rank, a score and the counts as
 * read, while the input stays as it was.
 */
#include "free_core/basic_classifier.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/json_form.hpp"

namespace pinemoth::free_core {
namespace {

using basic_classifier::_number;
using basic_classifier::_timestamp;

// Reduces a ranking to its codes, so that one comparison checks the whole order. Each reel needs a
// text shortcode.
std::vector<std::string> order_of(const Json& ranked) {
  std::vector<std::string> codes;
  for (const auto& reel : ranked) codes.push_back(reel["shortcode"].get<std::string>());
  return codes;
}

TEST(BasicClassifier, CountsReadLeniently) {
  struct Case {
    Json value;
    std::int64_t expected;
  };
  // Fractions are cut off and negative counts become 0. Text may use an exponent, so "1e3" is 1000
  // here. Infinity gives 0, but a finite number too large for 64 bits, such as 1e300, is held at
  // the maximum.
  const Case cases[] = {
      {12, 12}, {12.9, 12}, {"12.7", 12}, {" 42 ", 42}, {"1e3", 1000}, {"1_000", 1000}, {-3, 0},
      {"-3", 0}, {"-0.5", 0}, {"abc", 0}, {true, 1}, {false, 0}, {nullptr, 0}, {"", 0}, {0, 0},
      {Json::array(), 0}, {Json::array({5}), 0}, {Json{{"a", 1}}, 0}, {"inf", 0}, {"nan", 0},
      {std::numeric_limits<double>::infinity(), 0}, {1e300, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(_number(c.value), c.expected) << c.value;
}

TEST(BasicClassifier, TimesReadAsSecondsOrIsoDates) {
  const double instant = 1714557600.0;  // 2024-05-01T10:00:00Z
  struct Case {
    Json value;
    double expected;
  };
  // A time without a zone is read as UTC, and an offset is subtracted: 13:30 at +03:30 is 10:00
  // UTC. A bare date means midnight, ten hours before the instant. Blanks around a number are
  // accepted, but a blank before a date makes it unreadable.
  const Case cases[] = {
      {1714557600, instant},
      {"1714557600", instant},
      {" 1714557600.5 ", instant + 0.5},
      {"2024-05-01T10:00:00Z", instant},
      {"2024-05-01T10:00:00", instant},
      {"2024-05-01T13:30:00+03:30", instant},
      {"2024-05-01T06:00:00-0400", instant},
      {"2024-05-01 10:00:00.250Z", instant + 0.25},
      {"2024-05-01T10:00Z", instant},
      {"2024-05-01", instant - 10 * 3600},
      {"1970-01-01T00:00:00Z", 0.0},
      {"2024-02-29", 1709164800.0},
      {-12.5, -12.5},
      {true, 1.0},
      {false, 0.0},
      {"-inf", -std::numeric_limits<double>::infinity()},
      // Neither a number nor a readable date: 0.
      {nullptr, 0.0}, {"", 0.0}, {" ", 0.0}, {"yesterday", 0.0}, {"2023-02-29", 0.0},
      {"2024-13-01", 0.0}, {"2024-05-01T24:00:00", 0.0}, {"2024-05-01T10:00:00ZZ", 0.0},
      {"2024-5-1", 0.0}, {" 2024-05-01", 0.0}, {"2024-05-01T10", 0.0}, {Json::array({1}), 0.0},
      {Json::object(), 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(_timestamp(c.value), c.expected) << c.value;
  // NaN passes through instead of becoming 0, so the ranking has to cope with it. It needs its own
  // check because it equals nothing, itself included.
  EXPECT_TRUE(std::isnan(_timestamp("nan")));
}

TEST(BasicClassifier, EmptyInputs) {
  EXPECT_EQ(classify_reels(nullptr), Json::array());
  EXPECT_EQ(classify_reels(Json::array()), Json::array());
  // One entry that is no object refuses the whole call, even after a valid reel.
  EXPECT_THROW(classify_reels(Json::array({Json{{"shortcode", "a"}}, "b"})), std::invalid_argument);
}

TEST(BasicClassifier, ScoreIsTheUnroundedMean) {
  const Json ranked = classify_reels(Json::parse(R"([
    {"shortcode": "a", "likes": 10, "comments": 5, "reposts": 0},
    {"shortcode": "b", "likes": 1, "comments": 0, "reposts": 0}])"));
  EXPECT_EQ(ranked[0]["free_score"], 5.0);
  // One like among three counts gives a third. The exact comparison works because the score is not
  // rounded to a few decimals.
  EXPECT_EQ(ranked[1]["free_score"].get<double>(), 1.0 / 3.0);
  EXPECT_EQ(common::to_one_line_text(ranked[0]),
            R"({"shortcode": "a", "likes": 10, "comments": 5, "reposts": 0, "free_rank": 1, )"
            R"("free_score": 5.0, "free_metrics": {"likes": 10, "comments": 5, "reposts": 0}})");
}

TEST(BasicClassifier, RanksByMeanThenNewerFirstAndKeepsTies) {
  // The means are 7 for 21 likes, 5 for 15 and 1 for 3. All three ties have time 100, the last
  // through a date 1 minute 40 seconds into 1970, and keep their input order. A missing taken_at
  // lets published_at count, but a null one does not, so "null_time" has time 0 like "untimed".
  // NaN sorts last; compared directly with less-than, it would break the consistent ordering a
  // sort needs.
  const Json reels = Json::parse(R"([
    {"shortcode": "older5", "likes": 15, "taken_at": "1700000000"},
    {"shortcode": "seven", "likes": 21, "taken_at": 1},
    {"shortcode": "newer5", "likes": 15, "taken_at": 1700000500},
    {"shortcode": "tie1", "likes": 3, "taken_at": 100},
    {"shortcode": "tie2", "likes": 3, "taken_at": "100"},
    {"shortcode": "untimed", "likes": 3},
    {"shortcode": "tie3", "comments": 3, "taken_at": "1970-01-01T00:01:40Z"},
    {"shortcode": "nan", "likes": 3, "taken_at": "nan"},
    {"shortcode": "published", "likes": 3, "published_at": 200},
    {"shortcode": "null_time", "likes": 3, "taken_at": null, "published_at": 9999999999}
  ])");
  const Json ranked = classify_reels(reels);
  EXPECT_EQ(order_of(ranked), (std::vector<std::string>{"seven", "newer5", "older5", "published", "tie1", "tie2",
                                                        "tie3", "untimed", "null_time", "nan"}));
  for (std::size_t i = 0; i < ranked.size(); ++i) EXPECT_EQ(ranked[i]["free_rank"], i + 1);
}

TEST(BasicClassifier, PresenceOfAKeyDecidesNotItsValue) {
  // In "a" the null likes hide initial_likes and count as 0. "b" has none of the plain keys, so
  // its initial values count: (50 + 4 + 3) / 3 = 19. "a" and "c" both score 0 without a time and
  // stay in input order.
  const Json ranked = classify_reels(Json::parse(R"([
    {"shortcode": "a", "likes": null, "initial_likes": 50},
    {"shortcode": "b", "initial_likes": 50, "initial_comments": "4", "initial_reposts": 3},
    {"shortcode": "c", "likes": "", "comments": 0, "initial_comments": 9}])"));
  EXPECT_EQ(order_of(ranked), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(ranked[0]["free_metrics"], Json::parse(R"({"likes": 50, "comments": 4, "reposts": 3})"));
  EXPECT_EQ(ranked[1]["free_metrics"]["likes"], 0);
  EXPECT_EQ(ranked[2]["free_score"], 0.0);
}

TEST(BasicClassifier, KeepsTheReelsOwnValuesAndLeavesTheInputAlone) {
  const Json reels = Json::parse(R"([
    {"free_rank": 99, "shortcode": "text", "likes": "12.7"},
    {"shortcode": "negative", "likes": "-5", "reposts": -2},
    {"shortcode": "word", "likes": "abc"}])");
  const Json before = reels;
  const Json ranked = classify_reels(reels);
  EXPECT_EQ(reels, before);
  // An existing free_rank is replaced where it stands, while the new keys go to the end. The likes
  // stay the text "12.7", although the count read from them is 12 and the score 12 / 3 = 4.
  EXPECT_EQ(common::to_one_line_text(ranked[0]),
            R"({"free_rank": 1, "shortcode": "text", "likes": "12.7", "free_score": 4.0, )"
            R"("free_metrics": {"likes": 12, "comments": 0, "reposts": 0}})");
  EXPECT_EQ(ranked[1]["likes"], "-5");
  EXPECT_EQ(ranked[1]["reposts"], -2);
  EXPECT_EQ(ranked[1]["free_metrics"]["likes"], 0);
  EXPECT_EQ(ranked[2]["free_metrics"]["likes"], 0);
}

TEST(BasicClassifier, HugeCountsDoNotOverflowTheSum) {
  const Json ranked = classify_reels(Json::parse(R"([
    {"shortcode": "big", "likes": 9223372036854775807, "comments": 9223372036854775807, "reposts": 9223372036854775807},
    {"shortcode": "small", "likes": 1}])"));
  EXPECT_EQ(order_of(ranked), (std::vector<std::string>{"big", "small"}));
  // The mean is 2^63 - 1, which no double can hold; the literal rounds to 2^63 just as the score
  // does.
  EXPECT_EQ(ranked[0]["free_score"].get<double>(), 9223372036854775807.0);
}

// Sums that a double (or a 64-bit sum) cannot tell apart or puts in the wrong order: the larger
// sum ranks first even though the other reel is newer, and each score is the correctly rounded mean.
TEST(BasicClassifier, RanksCloseHugeSumsExactly) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t two53 = std::int64_t{1} << 53;
  struct Case {
    const char* what;
    std::int64_t larger[3];
    std::int64_t smaller[3];
    double larger_score;
  };
  // 2^53 and 2^53 + 1 turn into the same double, so comparing scores would see a tie. Three
  // maximum counts add up to 3 * 2^63 - 3, which needs 65 bits. In the third row the sums are 2^64
  // + 1 and 2^64, and in the fourth 2^63 is one more than a signed 64-bit sum can hold.
  const Case cases[] = {
      {"one apart above 2^53", {two53 + 1, 0, 0}, {two53, 0, 0}, static_cast<double>(two53 + 1) / 3.0},
      {"one apart at the 65-bit top", {max, max, max}, {max, max, max - 1}, 9223372036854775808.0},
      {"one apart just past 2^64", {max, max, 3}, {max, max, 2}, 18446744073709551616.0 / 3.0},
      {"a 64-bit sum would wrap", {max, 1, 0}, {max, 0, 0}, 9223372036854775808.0 / 3.0},
      {"ordinary counts", {4, 0, 0}, {1, 1, 1}, 4.0 / 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reel = [](const char* code, const std::int64_t (&counts)[3], int taken_at) {
      return Json{{"shortcode", code}, {"likes", counts[0]}, {"comments", counts[1]}, {"reposts", counts[2]},
                  {"taken_at", taken_at}};
    };
    // The smaller reel comes first and has the later time, so both tie-breakers favour it. If the
    // difference of the sums were lost, the order would come out reversed.
    const Json ranked = classify_reels(Json::array({reel("smaller", c.smaller, 2000), reel("larger", c.larger, 1000)}));
    EXPECT_EQ(order_of(ranked), (std::vector<std::string>{"larger", "smaller"}));
    EXPECT_EQ(ranked[0]["free_score"].get<double>(), c.larger_score);
  }
}

}  // namespace
}  // namespace pinemoth::free_core
