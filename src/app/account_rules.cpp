/*
 * Computes what the accounts page and its dialog show and store, working on JSON values without
 * touching a window or a file. The edits take the list by value and hand back the changed copy, so
 * a refused edit leaves the caller's list as it was. A row's identifier is its position in the
 * list, which account_position() turns back into the index that the edits expect.
 */
#include "app/account_rules.hpp"

#include <stdexcept>

#include "common/lenient.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {
namespace {

using common::Json;

// A stored value as the table shows it; `fallback` when the entry lacks the key.
std::string stored_text(const Json& entry, const char* key, const Json& fallback) {
  // A key that is present with a null value does not count as missing: the null itself is
  // converted, not the fallback.
  if (!entry.is_object() || !entry.contains(key)) return common::text_form(fallback);
  return common::text_form(entry.at(key));
}

// Needed before both edits: [] past the end of a mutable JSON array would grow it with nulls, and
// erasing there is undefined. Position 1 in a list of 1 throws.
void check_position(const Json& accounts, std::size_t position) {
  if (position >= accounts.size())
    throw std::out_of_range("no account entry at position " + std::to_string(position) + " of " +
                            std::to_string(accounts.size()));
}

}  // namespace

Json account_list(const Json& collectors) { return collectors.is_array() ? collectors : Json::array(); }

bool can_add_account(const Json& accounts) { return accounts.size() < MAX_ACCOUNTS; }

std::vector<AccountRow> account_rows(const Json& accounts, const Json& browser, const std::string& lang) {
  // One text for all rows, with a dash when the settings have no port.
  const std::string port =
      browser.is_object() && browser.contains("debug_port") ? common::text_form(browser.at("debug_port")) : "—";
  const std::string category = i18n::translate("رایگان", lang);
  const std::string browser_name = i18n::translate("Free Chrome", lang);
  std::vector<AccountRow> rows;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const Json& entry = accounts[i];
    // The five values must keep the order of ACCOUNT_COLUMNS, since the table matches them by
    // place.
    rows.push_back({std::to_string(i),
                    {stored_text(entry, "instagram_username", ""), category, browser_name, port,
                     stored_text(entry, "max_reels", 0)}});
  }
  return rows;
}

// Throws std::invalid_argument when the text does not start with a number.
std::size_t account_position(const std::string& row_id) { return static_cast<std::size_t>(std::stoul(row_id)); }

std::optional<Json> with_added_account(Json accounts, const Json& record) {
  if (!can_add_account(accounts)) return std::nullopt;
  accounts.push_back(record);
  return accounts;
}

Json with_replaced_account(Json accounts, std::size_t position, const Json& record) {
  check_position(accounts, position);
  accounts[position] = record;
  return accounts;
}

Json without_account(Json accounts, std::size_t position) {
  check_position(accounts, position);
  // Later entries move down by one, so row identifiers already on display are stale until the
  // table is rebuilt.
  accounts.erase(accounts.begin() + static_cast<std::ptrdiff_t>(position));
  return accounts;
}

Json collectors_file_content(const Json& accounts) { return Json{{"collectors", accounts}}; }

AccountFields account_dialog_fields(const Json& existing) {
  const bool given = existing.is_object() && !existing.empty();
  if (!given) return {"", "50"};
  // A null name starts the field empty, as a missing one does.
  const Json name = common::value_or_null(existing, "instagram_username");
  // An entry without a limit starts at 50 here, while account_rows() shows 0 for the same entry.
  return {name.is_null() ? "" : common::text_form(name), stored_text(existing, "max_reels", 50)};
}

// Any code other than "username" gives the limit warning, so a new error code needs its own case
// here.
const char* account_warning_key(const std::string& error_code) {
  return error_code == "username" ? "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores."
                                  : "Maximum Reels must be between 1 and 50.";
}

}  // namespace pinemoth::app
