#include "free_core/basic_classifier.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "free_core/iso_time.hpp"

namespace pinemoth::free_core {
namespace {

// The sum of three non-negative 64-bit counts, kept exactly: it may need 65 bits. Reels are ranked
// by this sum, since a mean in floating point no longer tells close sums apart beyond 2^53.
struct CountSum {
  std::uint64_t high = 0;  // the carries out of `low`
  std::uint64_t low = 0;

  void add(std::int64_t count) {
    const auto value = static_cast<std::uint64_t>(count);
    low += value;
    if (low < value) ++high;
  }

  // Rounded once, as a conversion of the whole number would be: the bit dropped by halving stays
  // behind as a sticky bit, so the conversion of the halved value still rounds the right way.
  double to_double() const {
    if (high == 0) return static_cast<double>(low);
    const std::uint64_t halved = (high << 63) | (low >> 1) | (low & 1);
    return static_cast<double>(halved) * 2.0;
  }

  friend auto operator<=>(const CountSum&, const CountSum&) = default;
};

struct Entry {
  CountSum sum;
  double time;
  Json reel;
};

// Newer first; a NaN time counts as older than every other, so the order stays a strict weak one.
bool is_newer(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

}  // namespace

namespace basic_classifier {

std::int64_t _number(const Json& value) {
  if (!common::is_truthy(value)) return 0;
  // Integers and whole-number texts are read exactly: a detour through a double loses counts
  // beyond 2^53, which the exact ranking would then see as equal.
  std::optional<std::int64_t> whole;
  if (value.is_number_integer() || value.is_string()) whole = common::to_whole_number(value);
  if (!whole) {
    const auto decimal = common::to_decimal_number(value);
    if (!decimal) return 0;
    whole = common::truncate_toward_zero(*decimal);
  }
  return whole && *whole > 0 ? *whole : 0;
}

double _timestamp(const Json& value) { return publication_time(value).value_or(0.0); }

}  // namespace basic_classifier

std::optional<double> publication_time(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string() && value.get_ref<const std::string&>().empty()) return std::nullopt;
  if (const auto seconds = common::to_decimal_number(value)) return seconds;
  if (!value.is_string()) return std::nullopt;
  std::string text;
  for (const char c : value.get_ref<const std::string&>()) {
    if (c == 'Z') text += "+00:00";
    else text.push_back(c);
  }
  return parse_iso_datetime(text);
}

Json classify_reels(const Json& reels) {
  if (reels.is_null()) return Json::array();
  if (!reels.is_array()) throw std::invalid_argument("classify_reels takes a list of reels");
  Json copies = Json::array();
  copies.get_ref<Json::array_t&>().reserve(reels.size());
  for (const auto& reel : reels) copies.push_back(common::copy_with_room(reel, 3));
  return classify_reels(std::move(copies));
}

Json classify_reels(Json&& reels) {
  Json ranked = Json::array();
  if (reels.is_null() || reels.empty()) return ranked;
  if (!reels.is_array()) throw std::invalid_argument("classify_reels takes a list of reels");

  std::vector<Entry> entries;
  entries.reserve(reels.size());
  for (auto& reel : reels) {
    if (!reel.is_object()) throw std::invalid_argument("classify_reels takes mappings only");
    using basic_classifier::_number;
    const std::int64_t likes = _number(common::first_present(reel, {"likes", "initial_likes"}));
    const std::int64_t comments = _number(common::first_present(reel, {"comments", "initial_comments"}));
    const std::int64_t reposts = _number(common::first_present(reel, {"reposts", "initial_reposts"}));
    CountSum sum;
    for (const std::int64_t count : {likes, comments, reposts}) sum.add(count);
    const double mean = sum.to_double() / 3.0;
    const double time = basic_classifier::_timestamp(common::first_present(reel, {"taken_at", "published_at"}));

    Json copy = std::move(reel);
    copy["free_rank"] = 0;
    copy["free_score"] = mean;
    copy["free_metrics"] = Json{{"likes", likes}, {"comments", comments}, {"reposts", reposts}};
    entries.push_back({sum, time, std::move(copy)});
  }

  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.sum != b.sum) return a.sum > b.sum;
    return is_newer(a.time, b.time);
  });

  ranked.get_ref<Json::array_t&>().reserve(entries.size());
  std::int64_t rank = 0;
  for (auto& entry : entries) {
    entry.reel["free_rank"] = ++rank;
    ranked.push_back(std::move(entry.reel));
  }
  return ranked;
}

}  // namespace pinemoth::free_core
