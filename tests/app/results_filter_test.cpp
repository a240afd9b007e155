/*
 * Checks how result rows are chosen and ordered for display. filter_results keeps the ten best
 * ranked rows, searches only among those and orders them by the chosen key, with ties left in rank
 * order. Ranks and counts may be missing, null or text, so the lenient reading tested first for
 * _safe_int also explains where damaged rows end up. The tests compare shortcodes, which are short
 * and unique within each set of rows.
 */
#include "app/results_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pinemoth::app {
namespace {

// Likes are scattered so that their order differs from the rank order: ranks 1, 2 and 3 get 4, 8
// and 1. They repeat every 11 ranks, so rows beyond the tenth can have as many likes as the best
// ones.
Json ranked_rows(int count) {
  Json rows = Json::array();
  for (int rank = 1; rank <= count; ++rank) {
    rows.push_back({{"shortcode", "code" + std::to_string(rank)},
                    {"free_rank", rank},
                    {"likes", (rank * 37) % 11},
                    {"username", "user" + std::to_string(rank)},
                    {"url", "https://example.test/reel/code" + std::to_string(rank) + "/"}});
  }
  return rows;
}

std::vector<std::string> shortcodes(const Json& rows) {
  std::vector<std::string> codes;
  for (const Json& row : rows) codes.push_back(row.value("shortcode", ""));
  return codes;
}

TEST(SafeInt, ReadsCountsLeniently) {
  struct Case {
    Json value;
    std::int64_t expected;
  };
  // Fractions are cut toward zero, so 7.99 gives 7 and " -3.7 " gives -3. Text is trimmed and may
  // use an exponent, as "1e3" does. Anything without a finite number, including an array, infinity
  // and NaN, gives 0.
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {0, 0},
      {false, 0},
      {true, 1},
      {"many", 0},
      {7.99, 7},
      {"12.9", 12},
      {" -3.7 ", -3},
      {"1e3", 1000},
      {" 42 ", 42},
      {-5, -5},
      {Json::array({1}), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {std::nan(""), 0},
      {"inf", 0},
      {"nan", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(_safe_int(c.value), c.expected) << c.value.dump();
}

TEST(FilterResults, NoRowsGiveNoRows) {
  for (const char* sort_by : {"Rank", "Likes", "Newest", "unknown"}) {
    EXPECT_EQ(filter_results(nullptr, "x", sort_by), Json::array());
    EXPECT_EQ(filter_results(Json::array(), "", sort_by), Json::array());
  }
}

TEST(FilterResults, ShowsTheTenBestRankedInTheChosenOrder) {
  const Json rows = ranked_rows(25);
  const std::vector<std::string> first_ten = {"code1", "code2", "code3", "code4", "code5",
                                              "code6", "code7", "code8", "code9", "code10"};
  EXPECT_EQ(shortcodes(filter_results(rows)), first_ten);

  // Rank 19 has 10 likes, as many as rank 8, and would appear here if the rows were ordered by
  // likes before the cut.
  const Json by_likes = filter_results(rows, "", "Likes");
  ASSERT_EQ(by_likes.size(), 10u);
  for (std::size_t i = 1; i < by_likes.size(); ++i) {
    EXPECT_GE(by_likes[i - 1]["likes"].get<int>(), by_likes[i]["likes"].get<int>());
    EXPECT_LE(by_likes[i]["free_rank"].get<int>(), 10);
  }
}

TEST(FilterResults, CutComesBeforeTheSearch) {
  // The row exists but has rank 11, so it is already gone when the search runs.
  EXPECT_EQ(filter_results(ranked_rows(25), "user11"), Json::array());
}

TEST(FilterResults, SearchFoldsCaseAndLooksInUsernameShortcodeAndUrl) {
  const Json rows = Json::array({
      {{"free_rank", 1}, {"shortcode", "a1"}, {"username", "xabcx"}},
      {{"free_rank", 2}, {"shortcode", "a2"}, {"username", "die_straße"}},
      {{"free_rank", 3}, {"shortcode", "a3"}, {"username", nullptr}, {"url", "https://x.test/reel/Hidden/"}},
      {{"free_rank", 4}, {"shortcode", "QRS"}},
  });
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  // The query is trimmed, and a blank one matches every row. "STRASSE" finds "straße" because case
  // folding turns ß into ss, which lower-casing would not do. "hidden" occurs only in a URL, in a
  // row whose username is null.
  const Case cases[] = {
      {"  ABC  ", {"a1"}},
      {"STRASSE", {"a2"}},
      {"hidden", {"a3"}},
      {"qrs", {"QRS"}},
      {"   ", {"a1", "a2", "a3", "QRS"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shortcodes(filter_results(rows, c.query)), c.expected) << c.query;
}

TEST(FilterResults, EqualKeysKeepRankOrder) {
  // The rows are given out of rank order. By likes, a and c tie at 5, and a comes first for its
  // rank although c stands earlier in the input.
  const Json rows = Json::array({
      {{"free_rank", 3}, {"shortcode", "c"}, {"likes", 5}, {"taken_at", "200"}},
      {{"free_rank", 1}, {"shortcode", "a"}, {"likes", 5}, {"taken_at", "200"}},
      {{"free_rank", 2}, {"shortcode", "b"}, {"likes", 9}, {"taken_at", "100"}},
  });
  EXPECT_EQ(shortcodes(filter_results(rows, "", "Likes")), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(shortcodes(filter_results(rows, "", "Newest")), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(FilterResults, NewestComparesDatesAsTextWithUndatedLast) {
  // As text "9" is greater than "10", because the first characters decide, so "nine" counts as
  // newer. An empty and a missing date are equal and keep their rank order.
  const Json rows = Json::array({
      {{"free_rank", 1}, {"shortcode", "undated"}, {"taken_at", ""}},
      {{"free_rank", 2}, {"shortcode", "ten"}, {"taken_at", "10"}},
      {{"free_rank", 3}, {"shortcode", "missing"}},
      {{"free_rank", 4}, {"shortcode", "nine"}, {"taken_at", "9"}},
  });
  EXPECT_EQ(shortcodes(filter_results(rows, "", "Newest")),
            (std::vector<std::string>{"nine", "ten", "undated", "missing"}));
}

TEST(FilterResults, UnreadableCountSortsAsZero) {
  // The comments read as 0, 1 and 4: words give 0, while a number written as text still counts.
  const Json rows = Json::array({
      {{"free_rank", 1}, {"shortcode", "words"}, {"comments", "lots"}},
      {{"free_rank", 2}, {"shortcode", "one"}, {"comments", 1}},
      {{"free_rank", 3}, {"shortcode", "text"}, {"comments", "4"}},
  });
  EXPECT_EQ(shortcodes(filter_results(rows, "", "Comments")), (std::vector<std::string>{"text", "one", "words"}));
}

TEST(FilterResults, UnrankedRowsGoLastAtTheCutButFirstUnderRank) {
  Json crowded = ranked_rows(10);
  // Placed first among eleven rows, yet it is the one cut: a rank of 0 goes behind the real ranks
  // when the ten are chosen, so the search cannot find it.
  crowded.insert(crowded.begin(), Json{{"shortcode", "unranked"}, {"free_rank", 0}});
  EXPECT_EQ(filter_results(crowded, "unranked"), Json::array());

  // With five rows nothing is cut and only the ordering shows. A null rank reads as 0, so
  // ascending order gives -2, 0, 1, 2, 3.
  Json few = ranked_rows(3);
  few.push_back({{"shortcode", "unranked"}, {"free_rank", nullptr}});
  few.push_back({{"shortcode", "negative"}, {"free_rank", -2}});
  EXPECT_EQ(shortcodes(filter_results(few)),
            (std::vector<std::string>{"negative", "unranked", "code1", "code2", "code3"}));
  // An unknown choice orders by rank, descending.
  EXPECT_EQ(shortcodes(filter_results(few, "", "Shares")),
            (std::vector<std::string>{"code3", "code2", "code1", "unranked", "negative"}));
}

TEST(FilterResults, LeavesTheInputUnchanged) {
  const Json rows = ranked_rows(12);
  const Json before = rows;
  Json shown = filter_results(rows, "", "Likes");
  // Changes a number and a text in the returned rows; if they shared data with the input, the
  // comparison with the earlier copy would fail.
  shown[0]["likes"] = 999;
  shown[0]["username"] = "changed";
  EXPECT_EQ(rows, before);
}

}  // namespace
}  // namespace pinemoth::app
