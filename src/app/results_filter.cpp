#include "app/results_filter.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/lenient.hpp"

namespace pinemoth::app {
namespace {

// Unranked rows go behind every ranked one at the cut.
constexpr std::int64_t UNRANKED_RANK = 1000000000;

// Full Unicode case folding (the C and F mappings), so that "STRASSE" finds "straße".
std::string fold_case(std::string_view text) {
  icu::UnicodeString folded =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  std::string result;
  folded.toUTF8String(result);
  return result;
}

// A field's text for searching and for the date order: missing, null and empty all read as "".
std::string field_text(const Json& row, std::string_view key) {
  const Json value = common::value_or_null(row, key);
  if (value.is_null()) return {};
  return common::text_form(value);
}

bool row_matches(const Json& row, const std::string& folded_query) {
  for (std::string_view key : {"username", "shortcode", "url"}) {
    if (fold_case(field_text(row, key)).find(folded_query) != std::string::npos) return true;
  }
  return false;
}

std::string_view sort_key_of(std::string_view sort_by) {
  for (const SortField& field : SORT_FIELDS) {
    if (field.choice == sort_by) return field.row_key;
  }
  return "free_rank";
}

// Stable sort of `rows` by a key computed once per row; `before(a, b)` says that key a goes first.
template <typename Key, typename Before>
void stable_sort_by(std::vector<Json>& rows, Key (*key_of)(const Json&, std::string_view),
                    std::string_view field, Before before) {
  std::vector<std::pair<Key, Json>> keyed;
  keyed.reserve(rows.size());
  for (Json& row : rows) {
    Key key = key_of(row, field);
    keyed.emplace_back(std::move(key), std::move(row));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [&](const auto& a, const auto& b) { return before(a.first, b.first); });
  rows.clear();
  for (auto& [key, row] : keyed) rows.push_back(std::move(row));
}

std::int64_t int_field(const Json& row, std::string_view key) {
  return _safe_int(common::value_or_null(row, key));
}

std::int64_t cut_rank(const Json& row, std::string_view key) {
  const std::int64_t rank = int_field(row, key);
  return rank == 0 ? UNRANKED_RANK : rank;
}

}  // namespace

std::int64_t _safe_int(const Json& value) {
  if (!common::is_truthy(value)) return 0;
  const std::optional<double> number = common::to_decimal_number(value);
  if (!number) return 0;
  return common::truncate_toward_zero(*number).value_or(0);
}

Json filter_results(const Json& rows, std::string_view query, std::string_view sort_by) {
  const std::string folded_query = fold_case(common::trim_white_space(query));

  std::vector<Json> chosen;
  if (rows.is_array()) chosen.assign(rows.begin(), rows.end());

  stable_sort_by(chosen, cut_rank, "free_rank", std::less<std::int64_t>());
  if (chosen.size() > MAX_DISPLAY_RESULTS) chosen.resize(MAX_DISPLAY_RESULTS);

  if (!folded_query.empty()) {
    std::erase_if(chosen, [&](const Json& row) { return !row_matches(row, folded_query); });
  }

  const std::string_view field = sort_key_of(sort_by);
  if (field == "taken_at") {
    // Compared as text, never as numbers: byte order of UTF-8 is code-point order.
    stable_sort_by(chosen, field_text, field, std::greater<std::string>());
  } else if (sort_by == "Rank") {
    stable_sort_by(chosen, int_field, field, std::less<std::int64_t>());
  } else {
    stable_sort_by(chosen, int_field, field, std::greater<std::int64_t>());
  }

  Json result = Json::array();
  for (Json& row : chosen) result.push_back(std::move(row));
  return result;
}

}  // namespace pinemoth::app
