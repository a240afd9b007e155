#pragma once
// The reel database: one SQLite file with the reels of the last collection, the ranked results of
// the last validation and one record per collection run. The object knows only the file's path:
// every operation opens its own connection, runs as one transaction (rolled back on any failure)
// and closes the connection, so the main thread and a run's worker thread can share one object.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/json.hpp"
#include "free_core/sqlite_connection.hpp"

namespace pinemoth::free_core {

using common::Json;

inline constexpr std::chrono::milliseconds DEFAULT_BUSY_TIMEOUT{15000};

class FreeDatabase {
 public:
  // Creates the parent folders and brings the file to the current schema. A file that is not a
  // database, or a folder that cannot be made, fails here (DatabaseError, filesystem_error).
  explicit FreeDatabase(std::filesystem::path db_path,
                        std::chrono::milliseconds busy_timeout = DEFAULT_BUSY_TIMEOUT);

  const std::filesystem::path& db_path() const { return db_path_; }

  // A new connection, owned by the caller, with the busy timeout set.
  SqliteConnection connect() const;

  // Stores each mapping of the list that has a shortcode, one row per shortcode (a repeat updates
  // the row); a value that is no list throws std::invalid_argument.
  // Returns the number of rows sent. An empty batch opens no connection.
  std::int64_t save_reels(const Json& reels);
  // Reels by likes, comments, reposts and taken_at, all descending. A limit that is no whole
  // number throws std::invalid_argument before any connection is opened.
  Json get_reels(const Json& limit = nullptr) const;
  // Deletes the results and the reels; run records stay.
  void clear_collection_data();
  // Replaces every stored result with these; returns the number saved. A value that is no list,
  // an item that is no mapping, or a free_rank or free_score that is no number, throws
  // std::invalid_argument before anything is touched; on a database failure the previous
  // results stay.
  std::int64_t save_results(const Json& classified_reels);
  // Results joined with their reels' url, username, caption, collected_at, collection_method,
  // rank 1 first. A result without a reel row is left out.
  Json get_results() const;
  // Opens a run record with status "running"; returns its id.
  std::int64_t begin_run(const std::string& message = "");
  // Closes a run record. A count that is no whole number throws std::invalid_argument and the
  // record stays open; an id without a record changes nothing.
  void finish_run(std::int64_t run_id, const std::string& status, const Json& count, const std::string& message = "");

 private:
  void _initialize();
  // The reel's identity: shortcode, code or id, else the code inside a "/reel/" or "/p/" address.
  static std::string _shortcode(const Json& reel);
  // A count read leniently: empty or unreadable values give 0.
  static std::int64_t _int(const Json& value);

  std::filesystem::path db_path_;
  std::chrono::milliseconds busy_timeout_;
};

}  // namespace pinemoth::free_core
