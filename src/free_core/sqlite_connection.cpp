/*
 * Wraps SQLite handles in objects that release them on destruction and report failures by
 * throwing. A connection prepares statements; a statement is bound, stepped and read row by row,
 * and may be reset for another round. Values pass in and out as Json, with parameters counted from
 * 1 as SQLite does. A transaction is a scope on a connection that issues BEGIN when made and
 * COMMIT or ROLLBACK at its end.
 */
#include "free_core/sqlite_connection.hpp"

#include <sqlite3.h>

#include <limits>

namespace pinemoth::free_core {
namespace {

// Message and code are read from the connection, which keeps only those of its latest call, so
// this must run before any other call on it. Without a handle, the code alone supplies the text.
[[noreturn]] void fail_on(sqlite3* db, int code) {
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw DatabaseError(message, extended);
}

std::string kind_name(const Json& value) { return value.is_array() ? "list" : "mapping"; }

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
  // The null tail pointer means that only the first statement of the text is compiled. On an error
  // SQLite leaves statement_ null, so the throwing constructor leaves nothing to finalize.
  const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
  if (rc != SQLITE_OK) fail();
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::fail() const { fail_on(db_, sqlite3_errcode(db_)); }

void SqliteStatement::bind(int index, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail();
      return;
    // The explicit std::int64_t selects the integer overload.
    case Json::value_t::boolean: return bind(index, std::int64_t{value.get<bool>() ? 1 : 0});
    case Json::value_t::number_integer: return bind(index, value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // A value above 9223372036854775807 would turn negative in the cast below, so it is refused
      // before SQLite sees it.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw DatabaseError("parameter " + std::to_string(index) + ": integer too large for SQLite", -1);
      }
      return bind(index, static_cast<std::int64_t>(u));
    }
    case Json::value_t::number_float: return bind(index, value.get<double>());
    case Json::value_t::string: return bind(index, value.get_ref<const std::string&>());
    default:
      throw DatabaseError("parameter " + std::to_string(index) + ": a " + kind_name(value) +
                              " cannot be stored in a column",
                          -1);
  }
}

void SqliteStatement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail();
}

void SqliteStatement::bind(int index, double value) {
  if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) fail();
}

void SqliteStatement::bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string need not live until the
  // step. The explicit length keeps embedded zero bytes.
  if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    fail();
  }
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail();
}

// Rows that do turn up are stepped over and dropped.
void SqliteStatement::run() {
  while (step()) {
  }
}

void SqliteStatement::reset() {
  // reset() repeats the error of the last step, which step() has reported already.
  sqlite3_reset(statement_);
  // sqlite3_reset keeps the old bindings; clearing them makes a parameter that is not bound again
  // null instead of the previous round's value.
  sqlite3_clear_bindings(statement_);
}

Json SqliteStatement::row() const {
  Json row = Json::object();
  const int count = sqlite3_column_count(statement_);
  for (int i = 0; i < count; ++i) {
    Json value;
    switch (sqlite3_column_type(statement_, i)) {
      case SQLITE_INTEGER: value = static_cast<std::int64_t>(sqlite3_column_int64(statement_, i)); break;
      case SQLITE_FLOAT: value = sqlite3_column_double(statement_, i); break;
      // A new Json is already null.
      case SQLITE_NULL: break;
      default: {
        // The text is fetched before its length, since fetching may convert the value and the byte
        // count must be that of the converted form. Blobs take this path too.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
        value = std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, i)));
      }
    }
    // Two columns of the same name share one key and the later one wins, so a join needs distinct
    // aliases.
    row[sqlite3_column_name(statement_, i)] = std::move(value);
  }
  return row;
}

SqliteConnection::SqliteConnection(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout) {
  // SQLite takes file names in UTF-8 on every platform.
  const std::u8string name = path.u8string();
  const int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite may hand out a handle even when opening fails. Its message is read before the close,
  // and the close happens here because the destructor does not run after a throwing constructor.
  if (rc != SQLITE_OK) {
    const std::string message = std::string(db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)) + ": " + path.string();
    const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : rc;
    sqlite3_close(db_);
    throw DatabaseError(message, code);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout.count()));
}

// The v2 close waits for statements still open, so one that outlives the connection object can
// still be finalized.
SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::execute(const std::string& sql) { prepare(sql).run(); }

Json SqliteConnection::query(const std::string& sql) {
  SqliteStatement statement = prepare(sql);
  Json rows = Json::array();
  while (statement.step()) rows.push_back(statement.row());
  return rows;
}

std::int64_t SqliteConnection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Kind kind) : connection_(connection) {
  // If BEGIN fails the constructor throws, the destructor never runs, and no rollback is sent.
  connection_.execute(kind == Kind::writing ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  // The error that ended the scope is the one the caller sees; a failing rollback adds nothing.
  sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
  // The flag is cleared only after COMMIT succeeds; when it throws, for example on a busy
  // database, the destructor still rolls back.
  connection_.execute("COMMIT");
  open_ = false;
}

}  // namespace pinemoth::free_core
