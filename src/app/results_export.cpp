#include "app/results_export.hpp"

#include <system_error>

#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "platform/durable_file.hpp"

namespace pinemoth::app {
namespace {

constexpr std::string_view CSV_COLUMNS[] = {"free_rank", "free_score", "username", "shortcode", "likes",
                                            "comments",  "reposts",    "taken_at", "url"};

std::string csv_field(const Json& row, std::string_view key) {
  const Json value = common::value_or_null(row, key);
  if (value.is_null()) return {};
  std::string text = common::text_form(value);
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// The header record when `row` is null, else the record of `row`.
std::string csv_record(const Json* row) {
  std::string record;
  bool first = true;
  for (std::string_view column : CSV_COLUMNS) {
    if (!first) record += ',';
    first = false;
    record += row ? csv_field(*row, column) : std::string(column);
  }
  return record + "\r\n";
}

// Writes `content` as the whole file, through a durable replace: a kill or a full disk leaves the
// old file, never a part. Text files here are written as bytes: the line endings are already the
// ones the format asks for. The error names the file and the reason, as a system error would.
void write_whole_file(const std::filesystem::path& destination, const std::string& content) {
  try {
    platform::replace_file_durably(destination, content);
  } catch (const std::filesystem::filesystem_error& error) {
    throw std::system_error(error.code(), destination.string());
  }
}

}  // namespace

void export_csv(const Json& rows, const std::filesystem::path& destination) {
  std::string content = "\xEF\xBB\xBF" + csv_record(nullptr);
  if (rows.is_array()) {
    for (const Json& row : rows) content += csv_record(&row);
  }
  write_whole_file(destination, content);
}

void export_json(const Json& rows, const std::filesystem::path& destination) {
  write_whole_file(destination, common::to_file_text(rows.is_array() ? rows : Json::array()));
}

std::string _translated_status(std::string_view prefix, const Json& value, std::string_view language) {
  const std::string phrase = i18n::translate(prefix, language, i18n::ApplyBidi::no);
  return i18n::display_text(phrase + " " + common::text_form(value), language);
}

}  // namespace pinemoth::app
