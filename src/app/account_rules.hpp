#pragma once
// The accounts page's rules that need no window: what the table shows for the stored entries,
// the edits of the stored list, and what the account dialog starts with and warns about.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace pinemoth::app {

// The table's columns, left to right.
struct AccountColumn {
  const char* id;
  const char* heading_key;
  int width;
};
inline constexpr AccountColumn ACCOUNT_COLUMNS[] = {
    {"username", "Instagram Username", 240}, {"category", "Category", 130}, {"browser", "Browser", 150},
    {"port", "Port", 85},                    {"max", "Max Reels", 100},
};

// The edition collects with one account only.
inline constexpr std::size_t MAX_ACCOUNTS = 1;

// The stored value of "collectors" as a list. A hand-edited file may hold something else there; it
// then counts as no entries, so the page stays usable and a new entry can replace it.
common::Json account_list(const common::Json& collectors);
bool can_add_account(const common::Json& accounts);

// One table row: the item identifier (the entry's position, "0", "1", ...) and the five texts.
struct AccountRow {
  std::string id;
  std::vector<std::string> values;
};
// The rows for the stored list, in list order. `browser` is the stored browser settings, whose
// debugging port every row shows. An entry that is no mapping shows an empty name and 0.
std::vector<AccountRow> account_rows(const common::Json& accounts, const common::Json& browser,
                                     const std::string& lang);

// The selected row's identifier back as a position.
std::size_t account_position(const std::string& row_id);

// The list edits of the page. `accounts` is what account_list() gave.
//   added: the list with `record` appended; none when the list is full already (another program may
//   have added an entry meanwhile), so that nothing is saved.
//   replaced / removed: the entry at `position`, whole; a position beyond the list throws
//   std::out_of_range (the file changed behind the page) and nothing is changed.
std::optional<common::Json> with_added_account(common::Json accounts, const common::Json& record);
common::Json with_replaced_account(common::Json accounts, std::size_t position, const common::Json& record);
common::Json without_account(common::Json accounts, std::size_t position);
// What the settings file holds for a list.
common::Json collectors_file_content(const common::Json& accounts);

// The dialog's first field texts: the entry's stored values, or an empty name and "50".
struct AccountFields {
  std::string username;
  std::string limit;
};
AccountFields account_dialog_fields(const common::Json& existing);

// The catalog key of the warning for an error code of the account validation.
const char* account_warning_key(const std::string& error_code);

}  // namespace pinemoth::app
