#pragma once
// The basic classification: reels ranked by the mean of their likes, comments and reposts, the
// newer reel first among equal means. Nothing else weighs in.
#include <cstdint>
#include <optional>

#include "common/json.hpp"

namespace pinemoth::free_core {

using common::Json;

// A new array of ClassifiedReel in rank order: each input mapping's keys and values, then
// `free_rank` (from 1), `free_score` (the mean, unrounded) and `free_metrics` ({likes, comments,
// reposts}). Null or an empty array gives an empty array; the input is left unchanged. An element
// that is no mapping throws std::invalid_argument.
Json classify_reels(const Json& reels);
// The same, taking the reels over instead of copying them (validation hands over its working copies).
Json classify_reels(Json&& reels);

// A publication time in seconds since the epoch: a number (true and false as 1 and 0) or a text
// holding one, else an ISO 8601 date or date and time ("Z" meaning UTC). No value for null, "",
// and anything that reads neither way. The two readers of stored times build on this one.
std::optional<double> publication_time(const Json& value);

namespace basic_classifier {

// A count read leniently: empty values give 0; otherwise a number, true, or a text in decimal or
// exponent notation, truncated toward zero; negative, unreadable, infinite and NaN values give 0.
std::int64_t _number(const Json& value);

// publication_time, with 0 where it has no value.
double _timestamp(const Json& value);

}  // namespace basic_classifier
}  // namespace pinemoth::free_core
