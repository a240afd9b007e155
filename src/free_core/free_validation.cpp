/*
 * Sorts reels into valid and rejected, normalises the valid ones and hands them on to be ranked.
 * The runner wraps this in a database round trip: it reads the stored reels, validates and
 * classifies them, saves the ranking and returns the counts with both lists. Each rejected entry
 * carries the first reason that applied.
 */
#include "free_core/free_validation.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "common/web_origin.hpp"
#include "free_core/basic_classifier.hpp"
#include "common/clock.hpp"
#include "free_core/free_database.hpp"

namespace pinemoth::free_core {
namespace {

double current_instant(const Json& now) {
  if (now.is_null()) return common::system_wall_clock();
  const auto seconds = common::to_decimal_number(now);
  if (!seconds) throw std::invalid_argument("now is not a number: " + common::text_form(now));
  return *seconds;
}

// A result of 0 switches the age test off; empty and negative values both lead there. Otherwise
// hours become seconds: 168 gives 604800.
double age_limit_seconds(const Json& max_reel_age_hours) {
  if (!common::is_truthy(max_reel_age_hours)) return 0.0;
  const auto hours = common::to_decimal_number(max_reel_age_hours);
  if (!hours) {
    throw std::invalid_argument("max_reel_age_hours is not a number: " + common::text_form(max_reel_age_hours));
  }
  return (*hours < 0.0 ? 0.0 : *hours) * 3600.0;
}

// The reel's code as trimmed text: the first true one of shortcode, code and id, or "".
std::string reel_code(const Json& reel) {
  const Json value = common::first_non_empty(reel, {"shortcode", "code", "id"});
  if (!common::is_truthy(value)) return "";
  return std::string(common::trim_white_space(common::text_form(value)));
}

}  // namespace

namespace free_validation {

std::int64_t _to_int(const Json& value) { return basic_classifier::_number(value); }

// Keeps an unreadable time apart from a real 0 by returning null, where
// basic_classifier::_timestamp would give 0.
Json _timestamp(const Json& value) {
  const auto seconds = publication_time(value);
  return seconds ? Json(*seconds) : Json();
}

}  // namespace free_validation

std::pair<Json, Json> validate_reels(const Json& reels, const Json& max_reel_age_hours, const Json& now) {
  // Both arguments are read before the list is looked at, so an unreadable one throws even when
  // reels is null.
  const double instant = current_instant(now);
  const double limit = age_limit_seconds(max_reel_age_hours);
  Json valid = Json::array();
  Json rejected = Json::array();
  if (reels.is_null()) return {valid, rejected};
  if (!reels.is_array()) throw std::invalid_argument("validate_reels takes a list of reels");

  // Sized up front: growing these arrays frees large blocks, which makes the allocator sweep all
  // the small ones freed so far, and that cost more than the validation itself.
  valid.get_ref<Json::array_t&>().reserve(reels.size());
  rejected.get_ref<Json::array_t&>().reserve(reels.size());
  std::unordered_set<std::string> seen;
  seen.reserve(reels.size());
  for (const auto& item : reels) {
    // Room for the five keys normalisation may add and the three the ranking adds.
    Json reel = item.is_object() ? common::copy_with_room(item, 8) : Json::object();
    const std::string code = reel_code(reel);
    const char* reason = nullptr;
    // The code is recorded as seen before the age test, so when a reel that is too old appears
    // twice, the first is rejected as too_old and the second as duplicate_shortcode. An element
    // that is no mapping became an empty object above and ends here as missing_shortcode.
    if (code.empty()) {
      reason = "missing_shortcode";
    } else if (!seen.insert(code).second) {
      reason = "duplicate_shortcode";
    } else if (limit != 0.0) {
      // A reel without a readable time is never too old, nor is one dated in the future. The limit
      // itself still passes: with 604800 seconds, an age of 604800 is kept and 604801 is rejected.
      const auto published = publication_time(common::first_present(reel, {"taken_at", "timestamp", "published_at"}));
      if (published && instant - *published > limit) reason = "too_old";
    }
    if (reason != nullptr) {
      Json entry = Json::object();
      // Moved before any normalisation, so the entry shows the reel's keys as they came in.
      entry["reel"] = std::move(reel);
      entry["reason"] = reason;
      rejected.push_back(std::move(entry));
      continue;
    }

    using free_validation::_to_int;
    // The trimmed code replaces whatever form was stored, and save_results later takes it from
    // this key.
    reel["shortcode"] = code;
    reel["likes"] = _to_int(common::first_present(reel, {"likes", "like_count"}));
    reel["comments"] = _to_int(common::first_present(reel, {"comments", "comment_count"}));
    reel["reposts"] = _to_int(common::first_present(reel, {"reposts", "share_count"}));
    if (!common::is_truthy(common::value_or_null(reel, "url"))) {
      const Json permalink = common::value_or_null(reel, "permalink");
      reel["url"] = common::is_truthy(permalink) ? permalink : Json(common::instagram_origin() + "/reel/" + code + "/");
    }
    valid.push_back(std::move(reel));
  }
  return {std::move(valid), std::move(rejected)};
}

std::pair<Json, Json> validate_and_classify(const Json& reels, const Json& max_reel_age_hours, const Json& now) {
  auto [valid, rejected] = validate_reels(reels, max_reel_age_hours, now);
  // The move selects the overload that takes the reels over. Names from a structured binding are
  // not moved implicitly, so without std::move both arrays would be copied.
  return {classify_reels(std::move(valid)), std::move(rejected)};
}

// The age limit is not checked here; one that is no number throws from run.
FreeValidationRunner::FreeValidationRunner(FreeDatabase& database, Json max_reel_age_hours)
    : database(database), max_reel_age_hours(std::move(max_reel_age_hours)) {}

Json FreeValidationRunner::run(const Json& now) {
  // Read without a limit, so the ranking covers every stored reel. The query's order also settles
  // ties, because classify_reels sorts stably.
  const Json source = database.get_reels();
  auto [ranked, rejected] = validate_and_classify(source, max_reel_age_hours, now);
  // Saving comes after validation, so an argument error leaves the earlier results in place. The
  // counts below are taken before rejected and ranked are moved into the result, since their sizes
  // could not be relied on afterwards.
  const std::int64_t saved = database.save_results(ranked);
  Json result = Json::object();
  result["input_count"] = static_cast<std::int64_t>(source.size());
  result["valid_count"] = static_cast<std::int64_t>(ranked.size());
  result["rejected_count"] = static_cast<std::int64_t>(rejected.size());
  result["saved_count"] = saved;
  result["rejected"] = std::move(rejected);
  result["results"] = std::move(ranked);
  return result;
}

}  // namespace pinemoth::free_core
