/*
 * Checks the tables that the FreeDatabase constructor creates or upgrades, and how its operations
 * behave when another connection holds the write lock. The schema tests compare the stored SQL
 * text and column lists, build a second object on the same file, and start from an older table
 * made by hand. The locking tests use LockHolder, which takes the lock in its constructor and
 * commits from a thread, so that a save either outlasts the wait or runs into its timeout.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "database_test_support.hpp"
#include "free_core/free_database.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::free_core {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;
using test::TempDir;

// SQLite keeps the text of a CREATE TABLE statement, line breaks and indentation included, so this
// must match the constructor's statement character for character. SQLite drops an IF NOT EXISTS
// clause from the stored text, so none may appear here.
const char* const FREE_REELS_SQL =
    "CREATE TABLE free_reels (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    shortcode TEXT NOT NULL UNIQUE,\n"
    "    url TEXT,\n"
    "    username TEXT,\n"
    "    caption TEXT,\n"
    "    taken_at TEXT,\n"
    "    likes INTEGER NOT NULL DEFAULT 0,\n"
    "    comments INTEGER NOT NULL DEFAULT 0,\n"
    "    reposts INTEGER NOT NULL DEFAULT 0,\n"
    "    collection_method TEXT,\n"
    "    collector_name TEXT,\n"
    "    collected_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    raw_json TEXT\n"
    ")";

const char* const FREE_RESULTS_SQL =
    "CREATE TABLE free_results (\n"
    "    shortcode TEXT PRIMARY KEY,\n"
    "    free_rank INTEGER NOT NULL,\n"
    "    likes INTEGER NOT NULL DEFAULT 0,\n"
    "    comments INTEGER NOT NULL DEFAULT 0,\n"
    "    reposts INTEGER NOT NULL DEFAULT 0,\n"
    "    free_score REAL NOT NULL DEFAULT 0,\n"
    "    taken_at TEXT,\n"
    "    classified_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    FOREIGN KEY(shortcode) REFERENCES free_reels(shortcode)\n"
    ")";

const char* const FREE_COLLECTION_RUNS_SQL =
    "CREATE TABLE free_collection_runs (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    started_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    finished_at TEXT,\n"
    "    status TEXT NOT NULL,\n"
    "    reel_count INTEGER NOT NULL DEFAULT 0,\n"
    "    message TEXT\n"
    ")";

// name, declared type, not null, default, primary key: as PRAGMA table_info lists them.
std::string columns_of(const FreeDatabase& db, const std::string& table) {
  std::string out;
  for (const auto& c : query(db, "PRAGMA table_info(" + table + ")")) {
    // A default is listed as the text of its expression, for example 0 or CURRENT_TIMESTAMP. In a
    // single-column primary key pk is 1.
    out += c["name"].get<std::string>() + " " + c["type"].get<std::string>() + (c["notnull"] == 1 ? " NOT NULL" : "") +
           (c["dflt_value"].is_null() ? "" : " DEFAULT " + c["dflt_value"].get<std::string>()) +
           (c["pk"] == 1 ? " PK" : "") + "\n";
  }
  return out;
}

// Sorted by name so that two snapshots can be compared. SQLite's internal tables and indexes are
// included.
Json schema_of(const FreeDatabase& db) {
  return query(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
}

TEST(FreeDatabaseSchema, CreatesFoldersTablesAndIndexWithTheirExactText) {
  TempDir temp;
  const fs::path path = temp / "a" / "b" / "free_reels.db";
  FreeDatabase db(path.string());
  EXPECT_EQ(db.db_path(), path);
  ASSERT_TRUE(fs::is_regular_file(path));

  // Leaves out SQLite's own entries, such as the sequence table that AUTOINCREMENT needs. Sorting
  // by rowid lists the rest in order of creation, so the index must directly follow its table.
  EXPECT_EQ(query(db, "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
            (Json{Json{{"name", "free_reels"}, {"sql", FREE_REELS_SQL}},
                  Json{{"name", "idx_free_reels_likes"},
                       {"sql", "CREATE INDEX idx_free_reels_likes ON free_reels(likes DESC, comments DESC)"}},
                  Json{{"name", "free_results"}, {"sql", FREE_RESULTS_SQL}},
                  Json{{"name", "free_collection_runs"}, {"sql", FREE_COLLECTION_RUNS_SQL}}}));

  EXPECT_EQ(columns_of(db, "free_reels"),
            "id INTEGER PK\nshortcode TEXT NOT NULL\nurl TEXT\nusername TEXT\ncaption TEXT\ntaken_at TEXT\n"
            "likes INTEGER NOT NULL DEFAULT 0\ncomments INTEGER NOT NULL DEFAULT 0\nreposts INTEGER NOT NULL DEFAULT 0\n"
            "collection_method TEXT\ncollector_name TEXT\ncollected_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n"
            "raw_json TEXT\n");
  EXPECT_EQ(columns_of(db, "free_results"),
            "shortcode TEXT PK\nfree_rank INTEGER NOT NULL\nlikes INTEGER NOT NULL DEFAULT 0\n"
            "comments INTEGER NOT NULL DEFAULT 0\nreposts INTEGER NOT NULL DEFAULT 0\n"
            "free_score REAL NOT NULL DEFAULT 0\ntaken_at TEXT\n"
            "classified_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\n");
  EXPECT_EQ(columns_of(db, "free_collection_runs"),
            "id INTEGER PK\nstarted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\nfinished_at TEXT\n"
            "status TEXT NOT NULL\nreel_count INTEGER NOT NULL DEFAULT 0\nmessage TEXT\n");
  // Foreign keys aren't enforced on these connections, which is why a result can be saved without
  // a reel row.
  EXPECT_EQ(query(db, "PRAGMA foreign_keys"), Json::array({Json{{"foreign_keys", 0}}}));
  for (const char* table : {"free_reels", "free_results", "free_collection_runs"}) {
    EXPECT_EQ(query(db, std::string("SELECT COUNT(*) AS n FROM ") + table)[0]["n"], 0) << table;
  }
}

TEST(FreeDatabaseSchema, ConstructingAgainChangesNeitherSchemaNorRows) {
  TempDir temp;
  FreeDatabase first(temp / "free_reels.db");
  first.save_reels(Json::array({Json{{"shortcode", "a1"}, {"likes", 3}}}));
  first.save_results(Json::array({Json{{"shortcode", "a1"}, {"free_rank", 1}}}));
  first.begin_run("x");
  const Json schema = schema_of(first);
  const Json reels = first.get_reels();
  const Json results = first.get_results();

  // Opened while first still exists, so the constructor has to cope with a file that is already
  // set up and in use.
  FreeDatabase second(temp / "free_reels.db");
  EXPECT_EQ(schema_of(second), schema);
  EXPECT_EQ(second.get_reels(), reels);
  EXPECT_EQ(second.get_results(), results);
  EXPECT_EQ(query(second, "SELECT COUNT(*) AS n FROM free_collection_runs")[0]["n"], 1);
}

TEST(FreeDatabaseSchema, OlderResultsTableGainsTheScoreAfterClassifiedAt) {
  TempDir temp;
  const fs::path path = temp / "free_reels.db";
  {
    // The inner scope closes this connection before FreeDatabase opens the file and alters the
    // table.
    SqliteConnection old(path, 0ms);
    // The foreign key names a table that doesn't exist yet; SQLite accepts that when creating a
    // table.
    old.execute(
        "CREATE TABLE free_results (shortcode TEXT PRIMARY KEY, free_rank INTEGER NOT NULL, "
        "likes INTEGER NOT NULL DEFAULT 0, comments INTEGER NOT NULL DEFAULT 0, reposts INTEGER NOT NULL DEFAULT 0, "
        "taken_at TEXT, classified_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "FOREIGN KEY(shortcode) REFERENCES free_reels(shortcode))");
    old.execute("INSERT INTO free_results(shortcode, free_rank, likes) VALUES('old1', 1, 9)");
  }
  FreeDatabase db(path);
  // The older table has 7 columns, and SQLite adds a new one at the end, so free_score gets index
  // 7. In a new database it stands before taken_at, so code must not rely on its position.
  const Json columns = query(db, "PRAGMA table_info(free_results)");
  ASSERT_EQ(columns.size(), 8u);
  EXPECT_EQ(columns[6]["name"], "classified_at");
  EXPECT_EQ(columns[7]["name"], "free_score");
  EXPECT_NE(columns_of(db, "free_results")
                .find("classified_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP\nfree_score REAL NOT NULL DEFAULT 0\n"),
            std::string::npos);

  // The old result is listed only once its reel exists, because get_results joins the two tables.
  db.save_reels(Json::array({Json{{"shortcode", "old1"}}}));
  const Json results = db.get_results();
  ASSERT_EQ(results.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : results[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"shortcode", "free_rank", "likes", "comments", "reposts", "taken_at",
                                            "classified_at", "free_score", "url", "username", "caption",
                                            "collected_at", "collection_method"}));
  EXPECT_TRUE(results[0]["free_score"].is_number_float());
  EXPECT_EQ(results[0]["free_score"], 0.0);

  // New results land in the migrated column.
  db.save_results(Json::array({Json{{"shortcode", "old1"}, {"free_rank", 1}, {"free_score", 2.5}}}));
  EXPECT_EQ(db.get_results()[0]["free_score"], 2.5);
}

TEST(FreeDatabaseSchema, RefusesWhatIsNoDatabaseOrNoFolder) {
  TempDir temp;
  test::write_file(temp / "not_a.db", std::string("this is a text file, not a database at all, just words.\n"));
  // Written as try and catch because the error code matters too: SQLite reports a file with a
  // wrong header as SQLITE_NOTADB.
  try {
    FreeDatabase db(temp / "not_a.db");
    ADD_FAILURE() << "a text file was taken as a database";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.code(), SQLITE_NOTADB) << error.what();
  }
  test::write_file(temp / "plain_file", "x");
  // A parent that is a plain file fails while the folders are being made, before SQLite is
  // involved, hence the different exception.
  EXPECT_THROW(FreeDatabase(temp / "plain_file" / "free_reels.db"), fs::filesystem_error);
  fs::create_directories(temp / "folder.db");
  EXPECT_THROW(FreeDatabase(temp / "folder.db"), DatabaseError);
}

// AUTOINCREMENT remembers the highest id even after its row is deleted. Without it, an emptied
// table would start again at 1, and an old id could then refer to a new reel or run.
TEST(FreeDatabaseSchema, IdentifiersAreNeverReused) {
  TempDir temp;
  FreeDatabase db(temp / "free_reels.db");
  db.save_reels(Json::array({Json{{"shortcode", "a"}}, Json{{"shortcode", "b"}}}));
  const auto highest_reel = query(db, "SELECT MAX(id) AS id FROM free_reels")[0]["id"].get<std::int64_t>();
  db.clear_collection_data();
  db.save_reels(Json::array({Json{{"shortcode", "c"}}}));
  EXPECT_GT(db.get_reels()[0]["id"].get<std::int64_t>(), highest_reel);

  const auto first_run = db.begin_run();
  // Deleted by hand because clear_collection_data keeps the runs.
  execute(db, "DELETE FROM free_collection_runs");
  EXPECT_GT(db.begin_run(), first_run);
}

TEST(FreeDatabaseSchema, ResultWithoutReelRowIsStoredButNotListed) {
  TempDir temp;
  FreeDatabase db(temp / "free_reels.db");
  EXPECT_EQ(db.save_results(Json::array({Json{{"shortcode", "lonely"}, {"free_rank", 1}}})), 1);
  EXPECT_EQ(query(db, "SELECT shortcode FROM free_results"), Json::array({Json{{"shortcode", "lonely"}}}));
  EXPECT_EQ(db.get_results(), Json::array());
}

// Another connection holds a write transaction for `hold`, then commits.
class LockHolder {
 public:
  LockHolder(const fs::path& path, std::chrono::milliseconds hold) : connection_(path, 0ms) {
    // IMMEDIATE takes the write lock at once, so it is already held when the constructor returns
    // and the test's own write can't get in first.
    connection_.execute("BEGIN IMMEDIATE");
    connection_.execute("INSERT INTO free_collection_runs(status) VALUES('holder')");
    releaser_ = std::thread([this, hold] {
      std::this_thread::sleep_for(hold);
      connection_.execute("COMMIT");
    });
  }
  // Joining keeps connection_ alive until the thread has committed, and destroying a joinable
  // std::thread would end the program. After the holder's scope the lock is therefore gone and its
  // row is stored.
  ~LockHolder() { releaser_.join(); }

 private:
  SqliteConnection connection_;
  std::thread releaser_;
};

TEST(FreeDatabaseLocking, OperationWaitsOutAnotherWriterAndSucceeds) {
  TempDir temp;
  FreeDatabase db(temp / "free_reels.db");
  const auto start = std::chrono::steady_clock::now();
  {
    // The default timeout has to be longer than this hold of 1500 ms for the save to succeed. The
    // check for at least 1000 ms leaves a margin and still proves that the save waited.
    LockHolder holder(db.db_path(), 1500ms);
    EXPECT_EQ(db.save_reels(Json::array({Json{{"shortcode", "waited"}}})), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms);
    db.clear_collection_data();
    db.save_reels(Json::array({Json{{"shortcode", "again"}}}));
  }
  EXPECT_EQ(db.get_reels().size(), 1u);
}

TEST(FreeDatabaseLocking, OperationFailsWithTheBusyErrorAfterItsTimeout) {
  TempDir temp;
  FreeDatabase db(temp / "free_reels.db", 200ms);
  {
    LockHolder holder(db.db_path(), 1500ms);
    try {
      db.save_reels(Json::array({Json{{"shortcode", "late"}}}));
      ADD_FAILURE() << "the locked write succeeded";
    } catch (const DatabaseError& error) {
      // The low byte is the primary result code. An extended code such as SQLITE_BUSY_SNAPSHOT,
      // 517, gives 517 & 0xff = 5, which is SQLITE_BUSY.
      EXPECT_EQ(error.code() & 0xff, SQLITE_BUSY);
      EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    // Two waits of about 200 ms end well within the 1500 ms hold, so this call meets the lock too.
    EXPECT_THROW(db.begin_run("late"), DatabaseError);
  }
  // Read after the holder has committed: its row is the only one, so neither failed write took
  // effect later.
  EXPECT_EQ(db.get_reels(), Json::array());
  EXPECT_EQ(query(db, "SELECT status FROM free_collection_runs"), Json::array({Json{{"status", "holder"}}}));
}

}  // namespace
}  // namespace pinemoth::free_core
