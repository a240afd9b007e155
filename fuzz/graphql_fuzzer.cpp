// libFuzzer target: arbitrary bytes, as a GraphQL body from the network would be, through the
// JSON parse, the reel parser, the lenient readers and the validation with its classification.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "collection/graphql_parser.hpp"
#include "common/console.hpp"
#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "free_core/basic_classifier.hpp"
#include "free_core/free_validation.hpp"
#include "free_core/iso_time.hpp"

namespace {

using pinemoth::common::Json;
namespace common = pinemoth::common;

// Results are thrown away, since only the calling matters here. None of these readers is wrapped
// in a try, so an exception from one of them leaves the fuzz target and ends the run as a finding.
void read_leniently(const Json& value) {
  (void)common::is_truthy(value);
  (void)common::to_whole_number(value);
  (void)common::to_decimal_number(value);
  (void)common::text_form(value);
  (void)common::first_non_empty(value, {"likes", "like_count"});
  (void)common::first_present(value, {"taken_at", "timestamp"});
  (void)pinemoth::free_core::basic_classifier::_number(value);
  (void)pinemoth::free_core::basic_classifier::_timestamp(value);
  (void)pinemoth::free_core::free_validation::_timestamp(value);
}

// Wall clock and context are fixed, so the same bytes meet the same time on each run and an age
// near the limit is judged alike.
void parse_body(const Json& body, const Json& max_age) {
  pinemoth::collection::GraphQLParser parser(max_age);
  parser.wall_clock = [] { return 1'700'000'000.0; };
  parser.set_context("fuzz", nullptr, nullptr, nullptr, "reels_feed");
  // Both elements go on with whatever type they have, so [5, "x"] reaches the setter as it is. The
  // checks come first because [] on a const Json needs an existing key or index.
  if (body.is_object() && body.contains("limits") && body["limits"].is_array() && body["limits"].size() == 2) {
    try {
      parser.set_collection_limits(body["limits"][0], body["limits"][1]);
    } catch (const std::invalid_argument&) {
    }
  }
  // A body refused for its depth does not end the run: the calls below still ask the parser for
  // its state and its reels.
  try {
    parser.parse(body);
  } catch (const pinemoth::collection::BodyTooDeepError&) {
  }
  (void)parser.should_stop_collection();
  const Json reels = parser.get_reels();
  for (const auto& record : reels) (void)common::to_one_line_text(record);

  // Items of an array body are appended raw, so validation also meets rows that the parser did not
  // build, such as numbers or nulls.
  Json stored = reels;
  if (body.is_array()) {
    for (const auto& item : body) stored.push_back(item);
  }
  try {
    const auto [ranked, rejected] = pinemoth::free_core::validate_and_classify(stored, max_age, 1'700'000'000.0);
    (void)common::to_one_line_text(ranked);
    (void)common::to_one_line_text(rejected);
  } catch (const std::invalid_argument&) {
    // a limit that reads as no number
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  common::ConsoleCapture quiet;
  (void)common::trim_white_space(text);
  (void)common::parse_whole_number(text);
  (void)common::parse_decimal_number(text);
  (void)pinemoth::free_core::parse_iso_datetime(text);
  // Wraps the raw bytes as a JSON string without parsing them, so the readers also see text that
  // is not valid UTF-8.
  read_leniently(Json(std::string(text)));

  try {
    (void)common::parse_json_text(text, pinemoth::collection::GraphQLParser::MAX_WALK_DEPTH);
  } catch (const Json::exception&) {
  }
  Json body;
  try {
    // Unbounded on purpose: the walk must stop a deep body by itself.
    body = common::parse_json_text(text);
  } catch (const Json::exception&) {
    return 0;
  }
  read_leniently(body);
  // Iterating over a scalar would visit the scalar itself, which was read just above.
  if (body.is_structured()) {
    for (const auto& child : body) read_leniently(child);
  }
  // A limit found in the body replaces 168 in its own type, so "24" stays a string; one nested
  // deeper than 8 levels is ignored.
  Json max_age = 168;
  if (body.is_object() && body.contains("max_reel_age_hours") && !common::nesting_exceeds(body["max_reel_age_hours"], 8)) {
    max_age = body["max_reel_age_hours"];
  }
  parse_body(body, max_age);
  return 0;
}
