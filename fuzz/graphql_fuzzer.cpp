// libFuzzer target: arbitrary bytes, as a GraphQL body from the network would be, through the
// JSON parse, the reel parser, the lenient readers and the validation with its classification.
// The paths a body takes in the program are held against nlohmann's plain parse of the same text:
// the body wrapped in a Network.getResponseBody reply, unescaped (and base64 decoded) where it lies,
// then parsed with the reel parser's filter, must give the same records, console lines and counts;
// and the in-place string decoder must read any string literal as nlohmann does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/base64.hpp"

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

// Stops the run as a finding: libFuzzer keeps the input that got here.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "filtered and plain parse differ: %s\n", what);
  std::abort();
}

struct Collected {
  std::string records;
  std::vector<std::string> lines;
  bool too_deep = false;
  std::int64_t stale = 0;
  bool stops = false;
  std::optional<std::string> stop_reason;
  Json reels;
};

Collected collect(const Json& body, const Json& max_age, const Json& limits) {
  pinemoth::collection::GraphQLParser parser(max_age);
  parser.wall_clock = [] { return 1'700'000'000.0; };
  parser.set_context("fuzz", nullptr, nullptr, nullptr, "reels_feed");
  if (limits.is_array() && limits.size() == 2) {
    try {
      parser.set_collection_limits(limits[0], limits[1]);
    } catch (const std::invalid_argument&) {
    }
  }
  common::ConsoleCapture console;
  Collected collected;
  try {
    parser.parse(body);
  } catch (const pinemoth::collection::BodyTooDeepError&) {
    collected.too_deep = true;
  }
  collected.stops = parser.should_stop_collection();
  collected.stop_reason = parser.collection_stop_reason;
  collected.stale = parser.stale_reels_seen;
  collected.reels = parser.get_reels();
  for (const auto& record : collected.reels) (void)common::to_one_line_text(record);
  collected.records = common::to_one_line_text(collected.reels);
  collected.lines = console.lines();
  return collected;
}

void parse_body(const Json& body, const Json& max_age, const Json& limits) {
  Json stored = collect(body, max_age, limits).reels;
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

// The input as the text of a string literal: the in-place decoder reads up to the first unescaped
// quote, and nlohmann must read that same literal to the same bytes, or fail where it fails.
void compare_string_decoders(std::string_view text) {
  std::string buffer(text);
  buffer.push_back('"');
  std::size_t length = 0;
  std::optional<std::size_t> close;
  try {
    close = common::decode_json_string_in_place(buffer.data(), buffer.size(), length);
  } catch (const Json::parse_error&) {
  }
  std::optional<std::string> reference;
  try {
    reference = common::parse_json_text("\"" + std::string(text.substr(0, close.value_or(text.size()))) + "\"")
                    .get<std::string>();
  } catch (const Json::parse_error&) {
  }
  require(close.has_value() == reference.has_value(), "one string decoder refuses a literal the other reads");
  if (close) require(std::string_view(buffer.data(), length) == *reference, "the string decoders read a literal apart");
}

// The body as Chrome delivers it: a reply whose "body" is the text escaped as JSON, or in base64
// (always when the text is no UTF-8). `form` picks among the three.
void compare_body_paths(std::string_view text, unsigned form, const Json& max_age, const Json& limits) {
  std::optional<std::string> escaped;
  if (form != 2) {
    try {
      escaped = Json(std::string(text)).dump(-1, ' ', form == 1);
    } catch (const Json::type_error&) {  // not UTF-8
    }
  }
  const bool encoded = !escaped;
  if (encoded) escaped = Json(common::encode_base64(text)).dump();
  const std::string head = std::string(R"({"id": 7, "result": {"base64Encoded": )") + (encoded ? "true" : "false") + R"(, "body": )";
  std::string message = head + *escaped + "}}";

  std::size_t open = head.size() + 1;
  std::size_t length = 0;
  (void)common::decode_json_string_in_place(message.data() + open, message.size() - open, length);
  if (encoded) length = common::decode_base64_in_place(message.data() + open, length);
  const std::string_view decoded(message.data() + open, length);
  require(decoded == text, "the in-place decoders change the body");

  std::optional<Collected> plain;
  std::optional<Collected> filtered;
  try {
    plain = collect(common::parse_json_text(text, common::MAX_NETWORK_JSON_DEPTH), max_age, limits);
  } catch (const Json::exception&) {  // malformed, or a number out of range
  }
  try {
    filtered = collect(common::parse_json_text(decoded, common::MAX_NETWORK_JSON_DEPTH,
                                               pinemoth::collection::GraphQLParser::body_filter()),
                       max_age, limits);
  } catch (const Json::exception&) {
  }
  require(plain.has_value() == filtered.has_value(), "one parse refuses a body the other reads");
  if (!plain) return;
  require(filtered->records == plain->records, "records");
  require(filtered->lines == plain->lines, "console lines");
  require(filtered->too_deep == plain->too_deep, "the depth refusal");
  require(filtered->stale == plain->stale, "the stale count");
  require(filtered->stops == plain->stops && filtered->stop_reason == plain->stop_reason, "the stop decision");
}

// The keys of a JSON text's objects: where each key's text stands (quotes included) and which
// object holds it (the offset of its opening brace). A rough scan that needs no valid JSON.
struct Key {
  std::size_t start, size, owner;
};

std::vector<Key> object_keys(std::string_view text) {
  std::vector<Key> keys;
  std::vector<std::size_t> open;  // offsets of the open brackets, braces and brackets alike
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{' || c == '[') open.push_back(i);
    if ((c == '}' || c == ']') && !open.empty()) open.pop_back();
    if (c != '"') continue;
    const std::size_t start = i;
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\') ++i;
    }
    if (i >= text.size()) break;
    std::size_t after = i + 1;
    while (after < text.size() && (text[after] == ' ' || text[after] == '\n')) ++after;
    if (after < text.size() && text[after] == ':' && !open.empty() && text[open.back()] == '{')
      keys.push_back({start, i + 1 - start, open.back()});
  }
  return keys;
}

// Gives one member of an object the key of another member of the same object. Byte mutations
// seldom write a key twice in one object, and a repeated key is where a parse that leaves members
// out can part from one that keeps them all.
std::size_t repeat_a_key(std::uint8_t* data, std::size_t size, std::size_t max_size, std::minstd_rand& random) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<Key> keys = object_keys(text);
  if (keys.size() < 2) return 0;
  const Key& from = keys[random() % keys.size()];
  std::vector<const Key*> siblings;
  for (const Key& key : keys) {
    if (key.owner == from.owner && key.start != from.start) siblings.push_back(&key);
  }
  if (siblings.empty()) return 0;
  const Key& to = *siblings[random() % siblings.size()];
  std::string repeated = text.substr(0, to.start) + text.substr(from.start, from.size) + text.substr(to.start + to.size);
  if (repeated.size() > max_size) return 0;
  std::memcpy(data, repeated.data(), repeated.size());
  return repeated.size();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 8 == 0) {
    if (const std::size_t repeated = repeat_a_key(data, size, max_size, random); repeated != 0) return repeated;
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  common::ConsoleCapture quiet;
  (void)common::trim_white_space(text);
  (void)common::parse_whole_number(text);
  (void)common::parse_decimal_number(text);
  (void)pinemoth::free_core::parse_iso_datetime(text);
  read_leniently(Json(std::string(text)));
  compare_string_decoders(text);

  try {
    (void)common::parse_json_text(text, pinemoth::collection::GraphQLParser::MAX_WALK_DEPTH);
  } catch (const Json::exception&) {
  }
  Json body;
  try {
    // Unbounded on purpose: the walk must stop a deep body by itself.
    body = common::parse_json_text(text);
  } catch (const Json::exception&) {
    compare_body_paths(text, static_cast<unsigned>(size % 3), 168, nullptr);
    return 0;
  }
  read_leniently(body);
  if (body.is_structured()) {
    for (const auto& child : body) read_leniently(child);
  }
  Json max_age = 168;
  if (body.is_object() && body.contains("max_reel_age_hours") && !common::nesting_exceeds(body["max_reel_age_hours"], 8)) {
    max_age = body["max_reel_age_hours"];
  }
  Json limits;
  if (body.is_object() && body.contains("limits") && !common::nesting_exceeds(body["limits"], 8)) limits = body["limits"];
  parse_body(body, max_age, limits);
  compare_body_paths(text, static_cast<unsigned>(size % 3), max_age, limits);
  return 0;
}
