/*
 * Checks how FreeDatabase stores and returns reels, ranked results and collection runs, using a
 * real SQLite file in a temporary folder. Tests write Json through the save, clear and run
 * methods, then read it back through get_reels and get_results, or through plain SQL where those
 * methods would hide a row. Some tests first make the file unopenable, which shows that unusable
 * input is dropped or rejected before a connection is made. Others let a batch fail and then check
 * that the earlier rows are unchanged.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "common/web_origin.hpp"
#include "database_test_support.hpp"
#include "free_core/free_database.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::free_core {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using test::TempDir;

// Relies on Json keeping its keys in insertion order, which is what lets callers check the column
// order of a query.
std::vector<std::string> keys_of(const Json& row) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : row.items()) keys.push_back(key);
  return keys;
}

Json shortcodes(const Json& rows) {
  Json codes = Json::array();
  for (const auto& row : rows) codes.push_back(row["shortcode"]);
  return codes;
}

// temp is declared before db because members are initialised in that order and destroyed in
// reverse: the folder exists while db is built and outlives it.
class FreeDatabaseTest : public ::testing::Test {
 protected:
  TempDir temp;
  FreeDatabase db{temp / "data" / "free_reels.db"};

  // Gives a null Json when no row matches. The code is pasted into the SQL unescaped, so it must
  // contain no single quote.
  Json reel(const std::string& code) {
    const Json rows = query(db, "SELECT * FROM free_reels WHERE shortcode = '" + code + "'");
    return rows.empty() ? Json() : rows[0];
  }

  // After this, any operation that opens a connection fails.
  void make_file_unopenable() {
    // The constructor has already created the file, so it must go before a folder can take its
    // name. SQLite can't open a folder.
    fs::remove(db.db_path());
    fs::create_directories(db.db_path());
  }
};

// Some keys get a column of their own, collector is stored as collector_name, and others such as
// user_id and has_audio survive only inside raw_json.
TEST_F(FreeDatabaseTest, SavesReelRecordsAsRowsInColumnOrder) {
  const Json record{{"shortcode", "C1x"},       {"url", "https://www.instagram.com/reels/C1x/"},
                    {"username", "maker"},      {"user_id", "77"},
                    {"likes", 120},             {"comments", 7},
                    {"reposts", 3},             {"taken_at", 1700000000},
                    {"caption", "\u0633\u0644\u0627\u0645 \"hi\""},
                    {"has_audio", true},        {"is_video", true},
                    {"collector", "maker"},     {"category", nullptr},
                    {"language", ""},           {"country", ""},
                    {"collection_method", "reels_feed"},
                    {"collected_at", 1700000500.5}};
  EXPECT_EQ(db.save_reels(Json::array({record})), 1);

  const Json rows = db.get_reels();
  ASSERT_EQ(rows.size(), 1u);
  const Json& row = rows[0];
  EXPECT_EQ(keys_of(row), (std::vector<std::string>{"id", "shortcode", "url", "username", "caption", "taken_at",
                                                    "likes", "comments", "reposts", "collection_method",
                                                    "collector_name", "collected_at", "raw_json"}));
  EXPECT_TRUE(row["id"].is_number_integer());
  EXPECT_EQ(row["url"], "https://www.instagram.com/reels/C1x/");
  EXPECT_EQ(row["username"], "maker");
  EXPECT_EQ(row["caption"], "\u0633\u0644\u0627\u0645 \"hi\"");
  EXPECT_EQ(row["taken_at"], "1700000000");
  EXPECT_EQ(row["likes"], 120);
  EXPECT_EQ(row["comments"], 7);
  EXPECT_EQ(row["reposts"], 3);
  EXPECT_EQ(row["collection_method"], "reels_feed");
  EXPECT_EQ(row["collector_name"], "maker");
  // The column holds the database's time of saving; the record's own collected_at, 1700000500.5,
  // appears only in raw_json.
  EXPECT_TRUE(is_database_time(row["collected_at"])) << row["collected_at"];
  // raw_json keeps the original key order, puts a space after each separating comma and colon, and
  // leaves non-ASCII letters unescaped.
  EXPECT_EQ(row["raw_json"],
            "{\"shortcode\": \"C1x\", \"url\": \"https://www.instagram.com/reels/C1x/\", \"username\": \"maker\", "
            "\"user_id\": \"77\", \"likes\": 120, \"comments\": 7, \"reposts\": 3, \"taken_at\": 1700000000, "
            "\"caption\": \"\u0633\u0644\u0627\u0645 \\\"hi\\\"\", \"has_audio\": true, \"is_video\": true, "
            "\"collector\": \"maker\", \"category\": null, \"language\": \"\", \"country\": \"\", "
            "\"collection_method\": \"reels_feed\", \"collected_at\": 1700000500.5}");
}

TEST_F(FreeDatabaseTest, NothingToStoreOpensNoConnection) {
  make_file_unopenable();
  EXPECT_EQ(db.save_reels(Json::array()), 0);
  // Each entry is dropped for its own reason: text, a number, a list whose inner record isn't
  // searched, a shortcode that trims to nothing although the url holds one, and a url without a
  // shortcode.
  EXPECT_EQ(db.save_reels(Json::array({"text", 12, Json::array({Json{{"shortcode", "in_a_list"}}}),
                                       Json{{"shortcode", "  "}, {"url", "https://www.instagram.com/p/X/"}},
                                       Json{{"caption", "no identity"}, {"url", "https://www.instagram.com/"}}})),
            0);
  EXPECT_THROW(db.save_reels(Json{{"shortcode", "not in a list"}}), std::invalid_argument);
  EXPECT_THROW(db.get_reels(), DatabaseError);  // the file really cannot be opened
}

// Storing a known shortcode keeps the row's id, but keys absent from the newer record become null
// instead of keeping their earlier values.
TEST_F(FreeDatabaseTest, StoringAReelAgainUpdatesItsRow) {
  db.save_reels(Json::array({Json{{"shortcode", "r1"}, {"username", "first"}, {"likes", 1}, {"caption", "c"}}}));
  const Json before = reel("r1");
  // Database times have a resolution of one second, so two quick saves could look alike. Moving
  // the row back to 2000 makes the refresh visible.
  execute(db, "UPDATE free_reels SET collected_at = '2000-01-01 00:00:00'");

  EXPECT_EQ(db.save_reels(Json::array({Json{{"shortcode", "r1"}, {"likes", 50}, {"comments", 4}}})), 1);
  const Json after = reel("r1");
  EXPECT_EQ(after["id"], before["id"]);
  EXPECT_EQ(after["likes"], 50);
  EXPECT_EQ(after["comments"], 4);
  EXPECT_TRUE(after["username"].is_null());
  EXPECT_TRUE(after["caption"].is_null());
  EXPECT_TRUE(is_database_time(after["collected_at"]));
  EXPECT_NE(after["collected_at"], "2000-01-01 00:00:00");
  EXPECT_EQ(after["raw_json"], "{\"shortcode\": \"r1\", \"likes\": 50, \"comments\": 4}");
}

// The return value counts accepted records, not rows: two records for d return 2 although one row
// remains, holding the later like count.
TEST_F(FreeDatabaseTest, RepeatsInOneBatchKeepTheLastAndCountEach) {
  EXPECT_EQ(db.save_reels(Json::array({Json{{"shortcode", "d"}, {"likes", 1}}, Json{{"shortcode", "d"}, {"likes", 2}}})), 2);
  const Json rows = db.get_reels();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["likes"], 2);
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct CountCase {
  const char* label;
  Json record;  // the record's counts, without shortcode
  std::int64_t likes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountCase. Failures then show the label.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.label; }

class ReelCountTest : public FreeDatabaseTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ReelCountTest, ReadsTheLikeCountLeniently) {
  Json record = GetParam().record;
  record["shortcode"] = "n";
  db.save_reels(Json::array({record}));
  EXPECT_EQ(reel("n")["likes"], GetParam().likes);
}

// A zero falls through to like_count just as a missing key does, so 0 and 7 give 7. Text must be a
// whole number once outer blanks are trimmed: " +1_000 " gives 1000 and Persian digits work, but
// "12.5" and "1,000" give 0. Real numbers are cut toward zero instead, 3.9 to 3 and -2.7 to -2.
// Lists, mappings and unreadable text give 0, and the reel is still stored.
INSTANTIATE_TEST_SUITE_P(
    Counts, ReelCountTest,
    ::testing::Values(
        CountCase{"fallback_when_zero", Json{{"likes", 0}, {"like_count", 7}}, 7},
        CountCase{"fallback_when_missing", Json{{"like_count", "8"}}, 8},
        CountCase{"first_when_set", Json{{"likes", 3}, {"like_count", 7}}, 3},
        CountCase{"text", Json{{"likes", "12"}}, 12},
        CountCase{"text_with_point", Json{{"likes", "12.5"}}, 0},
        CountCase{"text_blanks_sign_underscore", Json{{"likes", " +1_000 "}}, 1000},
        CountCase{"thousands_separator", Json{{"likes", "1,000"}}, 0},
        CountCase{"persian_digits", Json{{"likes", "\u06f1\u06f2"}}, 12},
        CountCase{"only_blanks", Json{{"likes", "   "}}, 0},
        CountCase{"letters", Json{{"likes", "many"}}, 0},
        CountCase{"real_truncated", Json{{"likes", 3.9}}, 3},
        CountCase{"negative_real_truncated", Json{{"likes", -2.7}}, -2},
        CountCase{"negative_kept", Json{{"likes", -4}}, -4},
        CountCase{"true", Json{{"likes", true}}, 1},
        CountCase{"null", Json{{"likes", nullptr}}, 0},
        CountCase{"list", Json{{"likes", Json::array({5})}}, 0},
        CountCase{"mapping", Json{{"likes", Json{{"n", 5}}}}, 0},
        CountCase{"missing", Json::object(), 0}),
    [](const auto& info) { return std::string(info.param.label); });

struct IdentityCase {
  const char* label;
  Json record;
  const char* shortcode;  // nullptr: skipped
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.label; }

class ReelIdentityTest : public FreeDatabaseTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(ReelIdentityTest, DerivesTheShortcode) {
  const IdentityCase& c = GetParam();
  EXPECT_EQ(db.save_reels(Json::array({c.record})), c.shortcode ? 1 : 0);
  if (c.shortcode) {
    EXPECT_EQ(shortcodes(db.get_reels()), Json::array({c.shortcode}));
  }
}

// An empty or null value passes on to the next key, but a single blank counts as present: it beats
// code, then trims to nothing, and the record is skipped. An address needs the marker /p/ or
// /reel/, and the shortcode is then its fifth part when split at slashes: scheme, empty, host, p,
// P4q. With a folder in front of the marker, the fifth part is the word reel itself. The plural
// /reels/ is no marker.
INSTANTIATE_TEST_SUITE_P(
    Identities, ReelIdentityTest,
    ::testing::Values(
        IdentityCase{"trimmed", Json{{"shortcode", " \tab1\u3000"}}, "ab1"},
        IdentityCase{"code", Json{{"shortcode", ""}, {"code", "c2"}}, "c2"},
        IdentityCase{"integer_id", Json{{"id", 12345}}, "12345"},
        IdentityCase{"id_after_empty_code", Json{{"code", nullptr}, {"id", "i3"}}, "i3"},
        IdentityCase{"post_address", Json{{"url", "https://www.instagram.com/p/P4q/"}}, "P4q"},
        IdentityCase{"reel_permalink", Json{{"permalink", "https://www.instagram.com/reel/R5s"}}, "R5s"},
        IdentityCase{"permalink_after_empty_url", Json{{"url", ""}, {"permalink", "https://x.test/reel/R6/"}}, "R6"},
        IdentityCase{"fifth_part_wherever_marker_stands", Json{{"url", "https://x.test/a/reel/B/"}}, "reel"},
        IdentityCase{"reels_feed_address", Json{{"url", "https://www.instagram.com/reels/F7/"}}, nullptr},
        IdentityCase{"too_few_parts", Json{{"url", "/reel/A"}}, nullptr},
        IdentityCase{"address_without_marker", Json{{"url", "https://www.instagram.com/tv/T8/"}}, nullptr},
        IdentityCase{"blank_shortcode_wins_and_trims_to_nothing", Json{{"shortcode", " "}, {"code", "c"}}, nullptr},
        IdentityCase{"nothing", Json{{"caption", "x"}}, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// Record a uses only second-choice keys. Record b has both keys of a pair empty, which gives the
// url a default but not the username.
TEST_F(FreeDatabaseTest, FallbackKeysAndTheDefaultAddress) {
  db.save_reels(Json::array({
      Json{{"shortcode", "a"}, {"owner_username", "owner"}, {"text", "body"}, {"timestamp", 1.5},
           {"comment_count", 2}, {"share_count", 3}, {"collector_name", "acc"}},
      Json{{"shortcode", "b"}, {"url", ""}, {"permalink", ""}, {"username", ""}, {"owner_username", ""}},
      Json{{"shortcode", "c"}, {"permalink", "https://www.instagram.com/reel/c/?x=1"}, {"username", 0}},
  }));
  const Json a = reel("a");
  // The default address is built from instagram_origin() and the shortcode, so the expected text
  // calls the same function.
  EXPECT_EQ(a["url"], common::instagram_origin() + "/reel/a/");
  EXPECT_EQ(a["username"], "owner");
  EXPECT_EQ(a["caption"], "body");
  EXPECT_EQ(a["taken_at"], "1.5");
  EXPECT_EQ(a["comments"], 2);
  EXPECT_EQ(a["reposts"], 3);
  EXPECT_EQ(a["collector_name"], "acc");
  EXPECT_TRUE(a["collection_method"].is_null());
  const Json b = reel("b");
  EXPECT_EQ(b["url"], common::instagram_origin() + "/reel/b/");
  EXPECT_EQ(b["username"], "");  // the second key's value as it stands
  EXPECT_EQ(reel("c")["url"], "https://www.instagram.com/reel/c/?x=1");
}

// The bad record stands last, after an insert and an update, so both would remain if the batch
// weren't one transaction. Afterwards new must be absent and kept must have 1 like, not 99.
TEST_F(FreeDatabaseTest, ListOrMappingInATextColumnRollsBackTheWholeBatch) {
  db.save_reels(Json::array({Json{{"shortcode", "kept"}, {"likes", 1}}}));
  for (const Json& bad : {Json::array({"a", "b"}), Json{{"k", "v"}}}) {
    const Json batch = Json::array({Json{{"shortcode", "new"}}, Json{{"shortcode", "kept"}, {"likes", 99}},
                                    Json{{"shortcode", "bad"}, {"caption", bad}}});
    EXPECT_THROW(db.save_reels(batch), DatabaseError) << bad;
    EXPECT_EQ(shortcodes(db.get_reels()), Json::array({"kept"}));
    EXPECT_EQ(reel("kept")["likes"], 1);
  }
}

// Each sort key decides at least one pair: likes, then comments, reposts and taken_at, all
// descending. For example, r_many with 9 reposts precedes r_few with 1 after likes and comments
// tie. A missing taken_at is null, which SQLite puts last in descending order.
TEST_F(FreeDatabaseTest, ListsReelsInEngagementOrderWithALimit) {
  db.save_reels(Json::array({
      Json{{"shortcode", "low"}, {"likes", 1}},
      Json{{"shortcode", "r_few"}, {"likes", 5}, {"comments", 5}, {"reposts", 1}},
      Json{{"shortcode", "r_many"}, {"likes", 5}, {"comments", 5}, {"reposts", 9}},
      Json{{"shortcode", "t_null"}, {"likes", 5}, {"comments", 5}},
      Json{{"shortcode", "t_old"}, {"likes", 5}, {"comments", 5}, {"taken_at", 1600000000}},
      Json{{"shortcode", "t_new"}, {"likes", 5}, {"comments", 5}, {"taken_at", 1700000000}},
      Json{{"shortcode", "top"}, {"likes", 10}},
      Json{{"shortcode", "more_comments"}, {"likes", 5}, {"comments", 6}},
  }));
  const Json all = Json::array({"top", "more_comments", "r_many", "r_few", "t_new", "t_old", "t_null", "low"});
  EXPECT_EQ(shortcodes(db.get_reels()), all);

  struct LimitCase {
    Json limit;
    std::size_t count;
  };
  // The text " +1_0 " means 10, so all 8 rows come back, while 1.9 is cut to 1. SQLite takes a
  // negative limit as no limit, but 0 returns nothing.
  for (const auto& c : {LimitCase{0, 0}, LimitCase{-1, 8}, LimitCase{2, 2}, LimitCase{"3", 3}, LimitCase{" +1_0 ", 8},
                        LimitCase{1.9, 1}, LimitCase{true, 1}}) {
    EXPECT_EQ(db.get_reels(c.limit).size(), c.count) << c.limit;
  }
  EXPECT_EQ(shortcodes(db.get_reels(3)), Json::array({"top", "more_comments", "r_many"}));
}

// Limits are stricter than like counts, where unreadable text becomes 0. If a connection were
// opened first, DatabaseError would be thrown instead.
TEST_F(FreeDatabaseTest, LimitThatIsNoWholeNumberFailsBeforeAnyConnection) {
  make_file_unopenable();
  for (const Json& bad : {Json("2.5"), Json("many"), Json(""), Json::array({1}), Json::object()}) {
    EXPECT_THROW(db.get_reels(bad), std::invalid_argument) << bad;
  }
}

TEST_F(FreeDatabaseTest, ClearingRemovesReelsAndResultsButKeepsRuns) {
  db.save_reels(Json::array({Json{{"shortcode", "a"}}}));
  db.save_results(Json::array({Json{{"shortcode", "a"}, {"free_rank", 1}}}));
  const auto run = db.begin_run("kept");
  db.clear_collection_data();
  EXPECT_EQ(db.get_reels(), Json::array());
  EXPECT_EQ(db.get_results(), Json::array());
  EXPECT_EQ(query(db, "SELECT id, message FROM free_collection_runs"), Json::array({Json{{"id", run}, {"message", "kept"}}}));
}

TEST_F(FreeDatabaseTest, SavesResultsInPlaceOfThePreviousOnesAndJoinsTheirReels) {
  db.save_reels(Json::array({
      Json{{"shortcode", "a"}, {"url", "https://www.instagram.com/reels/a/"}, {"username", "ua"}, {"caption", "ca"},
           {"collection_method", "reels_feed"}, {"likes", 100}},
      Json{{"shortcode", "b"}, {"likes", 1}},
  }));
  db.save_results(Json::array({Json{{"shortcode", "old"}, {"free_rank", 1}}}));

  // Text and real numbers are converted: rank "2" becomes 2, rank 1.0 becomes 1 and score "2.5e1"
  // becomes 25. Items with an empty or missing shortcode are dropped and not counted, which leaves
  // 2.
  EXPECT_EQ(db.save_results(Json::array({
                Json{{"shortcode", "b"}, {"free_rank", "2"}, {"likes", 1}, {"comments", 2}, {"reposts", 2}, {"taken_at", 1700000000}},
                Json{{"shortcode", "a"}, {"free_rank", 1.0}, {"likes", "100"}, {"free_score", "2.5e1"}},
                Json{{"shortcode", ""}, {"free_rank", 3}},
                Json{{"free_rank", 4}},
            })),
            2);
  const Json results = db.get_results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(keys_of(results[0]), (std::vector<std::string>{"shortcode", "free_rank", "likes", "comments", "reposts",
                                                           "free_score", "taken_at", "classified_at", "url",
                                                           "username", "caption", "collected_at", "collection_method"}));
  const Json& a = results[0];
  EXPECT_EQ(a["shortcode"], "a");
  EXPECT_EQ(a["free_rank"], 1);
  EXPECT_EQ(a["likes"], 100);
  EXPECT_EQ(a["free_score"], 25.0);
  EXPECT_TRUE(a["taken_at"].is_null());
  EXPECT_TRUE(is_database_time(a["classified_at"]));
  EXPECT_EQ(a["url"], "https://www.instagram.com/reels/a/");
  EXPECT_EQ(a["username"], "ua");
  EXPECT_EQ(a["caption"], "ca");
  EXPECT_TRUE(is_database_time(a["collected_at"]));
  EXPECT_EQ(a["collection_method"], "reels_feed");
  const Json& b = results[1];
  EXPECT_EQ(b["free_rank"], 2);
  EXPECT_TRUE(b["free_score"].is_number_float());
  // No score was given for b, so one is computed: 5/3 is the mean of 1 like, 2 comments and 2
  // reposts.
  EXPECT_DOUBLE_EQ(b["free_score"].get<double>(), 5.0 / 3.0);
  EXPECT_EQ(b["taken_at"], "1700000000");
  // Queried directly because old has no reel row, so get_results would omit it even if it were
  // still stored.
  EXPECT_EQ(query(db, "SELECT COUNT(*) AS n FROM free_results WHERE shortcode = 'old'")[0]["n"], 0);
}

// Unlike a reel's shortcode, a result's isn't trimmed. No reels exist here, so get_results would
// list nothing; hence the plain SQL.
TEST_F(FreeDatabaseTest, ResultShortcodeIsKeptAsGivenAndRankDefaultsToZero) {
  db.save_results(Json::array({Json{{"shortcode", " padded "}}, Json{{"shortcode", 42}, {"free_rank", 3}}}));
  EXPECT_EQ(query(db, "SELECT shortcode, free_rank FROM free_results ORDER BY free_rank"),
            (Json{Json{{"shortcode", " padded "}, {"free_rank", 0}}, Json{{"shortcode", "42"}, {"free_rank", 3}}}));
}

// An empty list does nothing in save_reels, but here it deletes the previous results.
TEST_F(FreeDatabaseTest, EmptyResultsStillReplaceThePreviousOnes) {
  db.save_results(Json::array({Json{{"shortcode", "x"}, {"free_rank", 1}}}));
  EXPECT_EQ(db.save_results(Json::array()), 0);
  EXPECT_EQ(query(db, "SELECT COUNT(*) AS n FROM free_results")[0]["n"], 0);
}

TEST_F(FreeDatabaseTest, BadResultsLeaveThePreviousResultsInPlace) {
  db.save_reels(Json::array({Json{{"shortcode", "x"}}}));
  db.save_results(Json::array({Json{{"shortcode", "x"}, {"free_rank", 1}, {"free_score", 9}}}));
  const Json before = db.get_results();

  // database_error tells where a batch fails: false when converting its values, true when the
  // database layer refuses a value or row.
  struct Bad {
    const char* label;
    Json items;
    bool database_error;
  };
  // A missing rank or score gets a default, but an explicit null is rejected. One entry that isn't
  // a mapping fails the whole batch, where save_reels would skip it. The second y breaks the
  // primary key, and nan becomes a number that SQLite stores as null, which the NOT NULL score
  // column refuses.
  const Bad cases[] = {
      {"not_a_mapping", Json::array({Json{{"shortcode", "y"}}, "z"}), false},
      {"rank_text", Json::array({Json{{"shortcode", "y"}, {"free_rank", "first"}}}), false},
      {"rank_null", Json::array({Json{{"shortcode", "y"}, {"free_rank", nullptr}}}), false},
      {"score_null", Json::array({Json{{"shortcode", "y"}, {"free_score", nullptr}}}), false},
      {"score_text", Json::array({Json{{"shortcode", "y"}, {"free_score", "high"}}}), false},
      {"score_list", Json::array({Json{{"shortcode", "y"}, {"free_score", Json::array()}}}), false},
      {"duplicate_shortcodes", Json::array({Json{{"shortcode", "y"}, {"free_rank", 1}}, Json{{"shortcode", "y"}, {"free_rank", 2}}}), true},
      {"score_not_a_number", Json::array({Json{{"shortcode", "y"}, {"free_score", "nan"}}}), true},
      {"taken_at_list", Json::array({Json{{"shortcode", "y"}, {"taken_at", Json::array({1})}}}), true},
  };
  for (const auto& bad : cases) {
    if (bad.database_error) {
      EXPECT_THROW(db.save_results(bad.items), DatabaseError) << bad.label;
    } else {
      EXPECT_THROW(db.save_results(bad.items), std::invalid_argument) << bad.label;
    }
    EXPECT_EQ(db.get_results(), before) << bad.label;
  }
}

// With the file unopenable, std::invalid_argument can come only from a conversion done before
// connecting.
TEST_F(FreeDatabaseTest, ConversionFailuresOfResultsComeBeforeAnyConnection) {
  make_file_unopenable();
  EXPECT_THROW(db.save_results(Json::array({"not a mapping"})), std::invalid_argument);
  EXPECT_THROW(db.save_results(nullptr), std::invalid_argument);
  EXPECT_THROW(db.save_results(Json::array({Json{{"shortcode", "y"}, {"free_score", nullptr}}})), std::invalid_argument);
  EXPECT_THROW(db.finish_run(1, "done", "five"), std::invalid_argument);
}

TEST_F(FreeDatabaseTest, RunRecordsOpenAndClose) {
  const auto run = db.begin_run("Free collection started");
  Json record = query(db, "SELECT * FROM free_collection_runs WHERE id = " + std::to_string(run))[0];
  EXPECT_EQ(keys_of(record),
            (std::vector<std::string>{"id", "started_at", "finished_at", "status", "reel_count", "message"}));
  EXPECT_TRUE(is_database_time(record["started_at"]));
  EXPECT_TRUE(record["finished_at"].is_null());
  EXPECT_EQ(record["status"], "running");
  EXPECT_EQ(record["reel_count"], 0);
  EXPECT_EQ(record["message"], "Free collection started");

  db.finish_run(run, "done", 5);
  record = query(db, "SELECT * FROM free_collection_runs WHERE id = " + std::to_string(run))[0];
  EXPECT_TRUE(is_database_time(record["finished_at"]));
  EXPECT_EQ(record["status"], "done");
  EXPECT_EQ(record["reel_count"], 5);
  // Closing without a message replaces the opening message with an empty one.
  EXPECT_EQ(record["message"], "");

  db.finish_run(run, "error", "7", "second close");
  record = query(db, "SELECT status, reel_count, message FROM free_collection_runs WHERE id = " + std::to_string(run))[0];
  EXPECT_EQ(record, (Json{{"status", "error"}, {"reel_count", 7}, {"message", "second close"}}));

  EXPECT_EQ(db.begin_run(), run + 1);
  EXPECT_EQ(query(db, "SELECT message FROM free_collection_runs WHERE id = " + std::to_string(run + 1))[0]["message"], "");
  // An unknown id raises no error and, as the count of 2 shows, adds no row.
  EXPECT_NO_THROW(db.finish_run(9999, "done", 0));
  EXPECT_EQ(query(db, "SELECT COUNT(*) AS n FROM free_collection_runs")[0]["n"], 2);
}

// The count is converted before the update, so a bad one leaves status and finished_at as
// begin_run wrote them.
TEST_F(FreeDatabaseTest, RunCountThatIsNoWholeNumberLeavesTheRecordOpen) {
  const auto run = db.begin_run();
  EXPECT_THROW(db.finish_run(run, "done", Json::array()), std::invalid_argument);
  EXPECT_THROW(db.finish_run(run, "done", "5.5"), std::invalid_argument);
  const Json record = query(db, "SELECT status, finished_at FROM free_collection_runs")[0];
  EXPECT_EQ(record, (Json{{"status", "running"}, {"finished_at", nullptr}}));
}

}  // namespace
}  // namespace pinemoth::free_core
