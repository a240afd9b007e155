#pragma once
// Which of the stored results the results screen shows, and in which order. Plain functions over
// result rows (mappings as the reel store returns them); nothing here touches a widget or the store.
#include <array>
#include <cstdint>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::app {

using common::Json;

// The most results the screen shows; its "Results" card is capped by it as well.
inline constexpr std::size_t MAX_DISPLAY_RESULTS = 10;

// A sort choice (a catalog key, shown translated) and the row key it orders by, in display order.
struct SortField {
  std::string_view choice;
  std::string_view row_key;
};
inline constexpr std::array<SortField, 5> SORT_FIELDS = {{
    {"Likes", "likes"},
    {"Comments", "comments"},
    {"Reposts", "reposts"},
    {"Newest", "taken_at"},
    {"Rank", "free_rank"},
}};

// A count or rank read leniently: numbers and numeric texts ("12.9", " -3.7 ", "1e3") truncated
// toward zero; null, false, empty values, other texts and kinds, infinities and NaN read as 0.
std::int64_t _safe_int(const Json& value);

// Copies of the ten best-ranked rows (unranked ones behind every ranked one), narrowed to those
// whose username, shortcode or url holds the case-folded query, ordered by the field of `sort_by`
// (a SORT_FIELDS choice; any other text orders by rank, descending). Every sort is stable.
// `rows` null counts as no rows; neither the list nor its rows are changed.
Json filter_results(const Json& rows, std::string_view query = "", std::string_view sort_by = "Rank");

}  // namespace pinemoth::app
