/*
 * Keeps collected reels, their ranked results and the run records in SQLite. Arguments are
 * converted and checked in memory first; only then does an operation connect, start its
 * transaction, bind values by position to the schema's statements and commit. Reels and results
 * meet through the shortcode: save_reels writes the rows that get_results later joins to what
 * save_results stored. A run is bracketed by begin_run, whose id must be handed to finish_run.
 */
#include "free_core/free_database.hpp"

#include <stdexcept>
#include <vector>

#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "common/web_origin.hpp"
#include "free_core/free_database_schema.hpp"

namespace pinemoth::free_core {
namespace fs = std::filesystem;
namespace {

using common::first_non_empty;
using common::is_truthy;
using common::value_or_null;
using Kind = SqliteTransaction::Kind;

// Whole-number conversion of a caller's argument (a limit, a rank, a run's count); a value that
// is no whole number is the caller's error.
std::int64_t whole_number_argument(const Json& value, const char* what) {
  const auto number = common::to_whole_number(value);
  if (!number) throw std::invalid_argument(std::string(what) + " is no whole number: " + common::text_form(value));
  return *number;
}

// The code after "/reel/" or "/p/" of an address: its fifth "/"-separated part, wherever the
// marker stands.
std::string code_in_address(const Json& address) {
  if (!address.is_string()) return "";
  const auto& text = address.get_ref<const std::string&>();
  if (text.find("/reel/") == std::string::npos && text.find("/p/") == std::string::npos) return "";
  std::size_t start = 0;
  for (int slashes = 0; slashes < 4; ++slashes) {
    const auto slash = text.find('/', start);
    if (slash == std::string::npos) return "";
    start = slash + 1;
  }
  // Without a further slash find gives npos, and npos - start still exceeds what is left, so
  // substr takes the rest of the text.
  return text.substr(start, text.find('/', start) - start);
}

void require_list(const Json& value, const char* what) {
  if (!value.is_array()) throw std::invalid_argument(std::string(what) + " must be a list: " + common::text_form(value));
}

// One checked result, ready to bind. Collecting these first lets a bad item late in the list throw
// before the old results are deleted.
struct ResultRowValues {
  std::string shortcode;
  std::int64_t free_rank;
  std::int64_t likes;
  std::int64_t comments;
  std::int64_t reposts;
  double free_score;
  Json taken_at;
};

}  // namespace

FreeDatabase::FreeDatabase(fs::path db_path, std::chrono::milliseconds busy_timeout)
    : db_path_(std::move(db_path)), busy_timeout_(busy_timeout) {
  if (db_path_.has_parent_path()) fs::create_directories(db_path_.parent_path());
  _initialize();
}

SqliteConnection FreeDatabase::connect() const { return SqliteConnection(db_path_, busy_timeout_); }

void FreeDatabase::_initialize() {
  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::writing);
  connection.execute(schema::CREATE_FREE_REELS);
  connection.execute(schema::CREATE_LIKES_INDEX);
  connection.execute(schema::CREATE_FREE_RESULTS);
  bool has_score = false;
  // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so an older one has to be
  // searched for the column. Adding it unconditionally would fail on every file that already has
  // it. The check and the change share the transaction with the CREATE statements, so a failure
  // leaves the schema as it was.
  for (const auto& column : connection.query(schema::RESULTS_TABLE_INFO)) {
    if (column.value("name", "") == "free_score") has_score = true;
  }
  if (!has_score) connection.execute(schema::ADD_FREE_SCORE);
  connection.execute(schema::CREATE_FREE_COLLECTION_RUNS);
  transaction.commit();
}

// Unlike basic_classifier::_number, nothing here turns a negative number into 0.
std::int64_t FreeDatabase::_int(const Json& value) {
  if (!is_truthy(value)) return 0;
  return common::to_whole_number(value).value_or(0);
}

std::string FreeDatabase::_shortcode(const Json& reel) {
  // The address is consulted only when shortcode, code and id are all empty. Trimming comes last,
  // so a result can still end up empty, and save_reels then skips the reel.
  const Json code = first_non_empty(reel, {"shortcode", "code", "id"});
  const std::string text = is_truthy(code) ? common::text_form(code)
                                            : code_in_address(first_non_empty(reel, {"url", "permalink"}));
  return std::string(common::trim_white_space(text));
}

std::int64_t FreeDatabase::save_reels(const Json& reels) {
  require_list(reels, "reels");
  std::vector<std::vector<Json>> batch;
  for (const auto& reel : reels) {
    if (!reel.is_object()) continue;
    const std::string code = _shortcode(reel);
    if (code.empty()) continue;
    Json url = first_non_empty(reel, {"url", "permalink"});
    if (!is_truthy(url)) url = common::instagram_origin() + "/reel/" + code + "/";
    // The values must stand in the order of UPSERT_REEL's column list, since the loop below binds
    // them purely by position. The batch is complete before the connection opens, so no
    // transaction is held during the conversion.
    batch.push_back({
        code,
        std::move(url),
        first_non_empty(reel, {"username", "owner_username"}),
        first_non_empty(reel, {"caption", "text"}),
        first_non_empty(reel, {"taken_at", "timestamp"}),
        _int(first_non_empty(reel, {"likes", "like_count"})),
        _int(first_non_empty(reel, {"comments", "comment_count"})),
        _int(first_non_empty(reel, {"reposts", "share_count"})),
        value_or_null(reel, "collection_method"),
        first_non_empty(reel, {"collector", "collector_name"}),
        common::to_one_line_text(reel),
    });
  }
  if (batch.empty()) return 0;

  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::writing);
  auto statement = connection.prepare(schema::UPSERT_REEL);
  for (const auto& row : batch) {
    // SQLite numbers parameters from 1, so element 0, the shortcode, goes to parameter 1. The
    // reset after each run is needed because SQLite refuses new bindings on a statement that has
    // been stepped and not reset.
    for (std::size_t i = 0; i < row.size(); ++i) statement.bind(static_cast<int>(i + 1), row[i]);
    statement.run();
    statement.reset();
  }
  transaction.commit();
  // Counts rows sent, not rows in the table: two reels with the same shortcode count as 2 but
  // leave one row with the later one's values.
  return static_cast<std::int64_t>(batch.size());
}

Json FreeDatabase::get_reels(const Json& limit) const {
  std::string sql = schema::SELECT_REELS;
  std::int64_t row_limit = 0;
  // A null limit adds no LIMIT clause at all. In SQLite a limit of 0 gives no rows, and a negative
  // one sets no bound.
  if (!limit.is_null()) {
    row_limit = whole_number_argument(limit, "limit");
    sql += " LIMIT ?";
  }
  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::reading);
  auto statement = connection.prepare(sql);
  if (!limit.is_null()) statement.bind(1, row_limit);
  Json rows = Json::array();
  while (statement.step()) rows.push_back(statement.row());
  transaction.commit();
  return rows;
}

void FreeDatabase::clear_collection_data() {
  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::writing);
  // Results refer to reels by foreign key, so they go first; the other order would fail wherever
  // the connection enforces such keys.
  connection.execute(schema::DELETE_RESULTS);
  connection.execute(schema::DELETE_REELS);
  transaction.commit();
}

std::int64_t FreeDatabase::save_results(const Json& classified_reels) {
  require_list(classified_reels, "results");
  std::vector<ResultRowValues> rows;
  for (const auto& item : classified_reels) {
    if (!item.is_object()) throw std::invalid_argument("a result is no mapping: " + common::text_form(item));
    const Json shortcode = value_or_null(item, "shortcode");
    if (!is_truthy(shortcode)) continue;
    const std::int64_t likes = _int(value_or_null(item, "likes"));
    const std::int64_t comments = _int(value_or_null(item, "comments"));
    const std::int64_t reposts = _int(value_or_null(item, "reposts"));
    // The score when the item brings none: 10 likes, 5 comments and 3 reposts give 18 / 3 = 6.0. A
    // free_score key that is present replaces it, and an unreadable one is an error, not a reason
    // to fall back to the mean.
    double score = static_cast<double>(likes + comments + reposts) / 3.0;
    if (item.contains("free_score")) {
      const auto given = common::to_decimal_number(item["free_score"]);
      if (!given) throw std::invalid_argument("free_score is no number: " + common::text_form(item["free_score"]));
      score = *given;
    }
    // A missing free_rank becomes 0, which sorts ahead of rank 1 in get_results.
    rows.push_back({
        common::text_form(shortcode),
        item.contains("free_rank") ? whole_number_argument(item["free_rank"], "free_rank") : 0,
        likes,
        comments,
        reposts,
        score,
        value_or_null(item, "taken_at"),
    });
  }

  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::writing);
  // Deleting and inserting in one transaction means readers find either the old set or the new
  // one. INSERT_RESULT has no conflict clause, so a repeated shortcode in the list breaks the
  // primary key and the whole replacement is rolled back.
  connection.execute(schema::DELETE_RESULTS);
  auto statement = connection.prepare(schema::INSERT_RESULT);
  for (const auto& row : rows) {
    statement.bind(1, row.shortcode);
    statement.bind(2, row.free_rank);
    statement.bind(3, row.likes);
    statement.bind(4, row.comments);
    statement.bind(5, row.reposts);
    statement.bind(6, row.free_score);
    statement.bind(7, row.taken_at);
    statement.run();
    statement.reset();
  }
  transaction.commit();
  return static_cast<std::int64_t>(rows.size());
}

Json FreeDatabase::get_results() const {
  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::reading);
  Json rows = connection.query(schema::SELECT_RESULTS);
  transaction.commit();
  return rows;
}

std::int64_t FreeDatabase::begin_run(const std::string& message) {
  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::writing);
  auto statement = connection.prepare(schema::INSERT_RUN);
  statement.bind(1, message);
  statement.run();
  // SQLite keeps the last row id per connection, so it must be read from the one that did the
  // insert; inserts made through other connections cannot disturb it.
  const std::int64_t run_id = connection.last_insert_rowid();
  transaction.commit();
  return run_id;
}

void FreeDatabase::finish_run(std::int64_t run_id, const std::string& status, const Json& count, const std::string& message) {
  const std::int64_t reel_count = whole_number_argument(count, "count");
  auto connection = connect();
  SqliteTransaction transaction(connection, Kind::writing);
  auto statement = connection.prepare(schema::FINISH_RUN);
  // The numbers follow the placeholders in FINISH_RUN, where the id comes last because it stands
  // in the WHERE clause. The finishing time is set by the statement itself.
  statement.bind(1, status);
  statement.bind(2, reel_count);
  statement.bind(3, message);
  statement.bind(4, run_id);
  statement.run();
  transaction.commit();
}

}  // namespace pinemoth::free_core
