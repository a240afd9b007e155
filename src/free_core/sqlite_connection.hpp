#pragma once
// A small owner of SQLite connections and statements: every failure becomes a DatabaseError that
// carries SQLite's message and result code, and nothing leaks on the way out.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/json.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace pinemoth::free_core {

using common::Json;

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  // SQLite's extended result code (SQLITE_BUSY, SQLITE_NOTADB, ...); -1 for a value SQLite was
  // never given because it cannot hold it.
  int code() const { return code_; }

 private:
  int code_;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds a value the way the store keeps it: null, integers (true/false as 1/0), reals and
  // texts; a list or a mapping cannot be stored and throws.
  void bind(int index, const Json& value);
  void bind(int index, std::int64_t value);
  void bind(int index, double value);
  void bind(int index, const std::string& text);

  // Steps once; true when a row is ready.
  bool step();
  // Steps until done, for statements that yield no rows.
  void run();
  // Ready for the next set of bindings of the same statement.
  void reset();

  // The current row as a mapping of column names to values, in column order.
  Json row() const;

 private:
  [[noreturn]] void fail() const;
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteConnection {
 public:
  // Opens (and, when missing, creates) the file; another connection's lock is waited out for up
  // to `busy_timeout` before an operation fails with SQLITE_BUSY.
  SqliteConnection(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void execute(const std::string& sql);
  SqliteStatement prepare(const std::string& sql) { return SqliteStatement(db_, sql); }
  // Every row of a query, each as SqliteStatement::row gives it.
  Json query(const std::string& sql);
  std::int64_t last_insert_rowid() const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// One transaction of a connection: committed by commit(), rolled back when left without it.
class SqliteTransaction {
 public:
  enum class Kind { reading, writing };
  // A writing transaction takes the write lock at once (BEGIN IMMEDIATE), so that it waits out
  // another writer through the busy timeout instead of failing when it would upgrade a read lock.
  SqliteTransaction(SqliteConnection& connection, Kind kind);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void commit();

 private:
  SqliteConnection& connection_;
  bool open_ = true;
};

}  // namespace pinemoth::free_core
