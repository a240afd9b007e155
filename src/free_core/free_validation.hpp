#pragma once
// Validation of the stored reels: drops those without a shortcode, repeats of a shortcode and
// those older than the age limit, normalises the counts and the address of the rest, and ranks
// them with the basic classification. A reel without a readable time passes the age test.
#include <cstdint>
#include <utility>

#include "common/json.hpp"

namespace pinemoth::free_core {

using common::Json;
class FreeDatabase;

// (valid reels, RejectedReel list). `now` is null (the system clock) or seconds since the epoch;
// an age limit of 0 hours (or null, false, a negative number) rejects nothing as too old. A `now`
// or limit that reads as no number throws std::invalid_argument before any reel is looked at.
std::pair<Json, Json> validate_reels(const Json& reels, const Json& max_reel_age_hours = 168,
                                     const Json& now = nullptr);

// (ranked ClassifiedReel list, RejectedReel list).
std::pair<Json, Json> validate_and_classify(const Json& reels, const Json& max_reel_age_hours = 168,
                                            const Json& now = nullptr);

namespace free_validation {

// A count as the classification reads it: a non-negative integer, 0 for anything unreadable.
std::int64_t _to_int(const Json& value);

// A stored time as the classification reads it, but null (not 0) where there is none.
Json _timestamp(const Json& value);

}  // namespace free_validation

// Reads every stored reel, validates and ranks them, and replaces the stored results with the
// ranking. The database is shared with its creator and must outlive the runner.
class FreeValidationRunner {
 public:
  explicit FreeValidationRunner(FreeDatabase& database, Json max_reel_age_hours = 168);

  // A ValidationResult: input_count, valid_count, rejected_count, saved_count, rejected, results.
  // Errors of the store reach the caller unchanged.
  Json run(const Json& now = nullptr);

  FreeDatabase& database;
  const Json max_reel_age_hours;
};

}  // namespace pinemoth::free_core
