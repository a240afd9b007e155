/*
 * Defines three tables and the SQL that FreeDatabase runs on them. free_results points to
 * free_reels by shortcode, while free_collection_runs stands alone. Placeholders are bound by
 * position, so a change to a statement's column order needs the same change in the binding code.
 */
#pragma once
// The statements of the reel database. The CREATE texts are kept by SQLite as written (less
// "IF NOT EXISTS"), so they are part of the file's form.

namespace pinemoth::free_core::schema {

// The UNIQUE shortcode is what UPSERT_REEL's conflict clause relies on. taken_at has TEXT
// affinity, so a number bound to it is stored as text and SELECT_REELS compares it as text.
inline constexpr const char* CREATE_FREE_REELS =
    "CREATE TABLE IF NOT EXISTS free_reels (\n"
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

// Matches the first two sort keys of SELECT_REELS, in the same direction.
inline constexpr const char* CREATE_LIKES_INDEX =
    "CREATE INDEX IF NOT EXISTS idx_free_reels_likes ON free_reels(likes DESC, comments DESC)";

// The primary key allows one result per shortcode. SQLite checks the foreign key only on
// connections that have foreign key enforcement turned on.
inline constexpr const char* CREATE_FREE_RESULTS =
    "CREATE TABLE IF NOT EXISTS free_results (\n"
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

inline constexpr const char* RESULTS_TABLE_INFO = "PRAGMA table_info(free_results)";

// Files written before the score existed lack the column.
inline constexpr const char* ADD_FREE_SCORE = "ALTER TABLE free_results ADD COLUMN free_score REAL NOT NULL DEFAULT 0";

// finished_at stays null until FINISH_RUN sets it, which tells an open record from a closed one.
inline constexpr const char* CREATE_FREE_COLLECTION_RUNS =
    "CREATE TABLE IF NOT EXISTS free_collection_runs (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    started_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    finished_at TEXT,\n"
    "    status TEXT NOT NULL,\n"
    "    reel_count INTEGER NOT NULL DEFAULT 0,\n"
    "    message TEXT\n"
    ")";

// On a repeated shortcode the row keeps its id and takes the new values, named by excluded: likes
// of 10 stored and 12 sent leave 12. Nulls overwrite too, so a caption missing from the newer reel
// erases the stored one. collected_at must be set explicitly, because column defaults apply only
// to inserts.
inline constexpr const char* UPSERT_REEL =
    "INSERT INTO free_reels(shortcode,url,username,caption,taken_at,likes,comments,reposts,collection_method,collector_name,raw_json)\n"
    "VALUES(?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(shortcode) DO UPDATE SET\n"
    "url=excluded.url, username=excluded.username, caption=excluded.caption, taken_at=excluded.taken_at,\n"
    "likes=excluded.likes, comments=excluded.comments, reposts=excluded.reposts,\n"
    "collection_method=excluded.collection_method, collector_name=excluded.collector_name,\n"
    "collected_at=CURRENT_TIMESTAMP, raw_json=excluded.raw_json";

inline constexpr const char* SELECT_REELS =
    "SELECT * FROM free_reels ORDER BY likes DESC, comments DESC, reposts DESC, taken_at DESC";

inline constexpr const char* DELETE_RESULTS = "DELETE FROM free_results";
inline constexpr const char* DELETE_REELS = "DELETE FROM free_reels";

inline constexpr const char* INSERT_RESULT =
    "INSERT INTO free_results(shortcode,free_rank,likes,comments,reposts,free_score,taken_at)\n"
    "VALUES(?,?,?,?,?,?,?)";

// taken_at comes from the result row through r.*, not from the reel. Results with equal ranks have
// no fixed order among themselves.
inline constexpr const char* SELECT_RESULTS =
    "SELECT r.*, f.url, f.username, f.caption, f.collected_at, f.collection_method\n"
    "FROM free_results r JOIN free_reels f USING(shortcode)\n"
    "ORDER BY r.free_rank ASC";

// The only placeholder is the message; the start time and a reel_count of 0 come from the column
// defaults.
inline constexpr const char* INSERT_RUN = "INSERT INTO free_collection_runs(status,message) VALUES('running',?)";

inline constexpr const char* FINISH_RUN =
    "UPDATE free_collection_runs SET finished_at=CURRENT_TIMESTAMP,status=?,reel_count=?,message=? WHERE id=?";

}  // namespace pinemoth::free_core::schema
