#pragma once
// Helpers shared by the reel database tests.
#include <regex>
#include <string>

#include "common/json.hpp"
#include "free_core/free_database.hpp"

namespace pinemoth::free_core::testing_support {

// Every row of a query on a connection of the database's own.
inline Json query(const FreeDatabase& db, const std::string& sql) { return db.connect().query(sql); }

inline void execute(const FreeDatabase& db, const std::string& sql) { db.connect().execute(sql); }

// SQLite's CURRENT_TIMESTAMP form.
inline bool is_database_time(const Json& value) {
  static const std::regex form(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$)");
  return value.is_string() && std::regex_match(value.get<std::string>(), form);
}

}  // namespace pinemoth::free_core::testing_support
