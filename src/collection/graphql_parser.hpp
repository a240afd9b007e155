#pragma once
// Turns the GraphQL bodies of Instagram's Reels page into reel records. The parser assumes nothing
// of a body's shape: every mapping that holds both "code" and "user" is taken for a media object.
// It keeps one record per shortcode, drops media older than the age limit, and keeps the two
// counts the scroll loop stops on: enough in-window reels, or a run of older posts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/json.hpp"
#include "common/json_form.hpp"

namespace pinemoth::collection {

using common::Json;

// A body nested deeper than the walk goes. Ends parse; records collected before it stay.
class BodyTooDeepError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Records keyed by shortcode in insertion order. A shortcode is any scalar JSON value; the number
// 5 and 5.0 are one shortcode, the number 5 and the text "5" two.
class ReelMap {
 public:
  using Entry = std::pair<Json, Json>;  // shortcode, record

  // Replaces the record of a shortcode already held in its place, or appends.
  void insert_or_assign(const Json& shortcode, Json record);
  const Json* find(const Json& shortcode) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();

  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

class GraphQLParser {
 public:
  // How deep the walk follows nested arrays and objects; Instagram's bodies nest a few dozen.
  static constexpr std::size_t MAX_WALK_DEPTH = 1000;

  // `max_reel_age_hours` is used as given: a number (or a boolean); anything else makes each
  // medium that reaches the age test fail with a "Parser error:" line.
  explicit GraphQLParser(Json max_reel_age_hours);

  void set_context(Json collector = nullptr, Json category = nullptr, Json language = nullptr,
                   Json country = nullptr, Json collection_method = nullptr);
  // Limits of one collection method; starts the stale run and the scanned set afresh. A value that
  // is no whole number throws std::invalid_argument (a limit set before it keeps its new value).
  void set_collection_limits(const Json& target_valid_reels, const Json& max_stale_after_window = 30);
  bool should_stop_collection();

  // What of a body's text to build before parse() walks it: the members extract_reel reads, the
  // containers that hold a media object, and those nested past the walk's limit (whose error the
  // walk must still raise). The rest cannot change the records or the console lines, and in
  // Instagram's bodies it is most of the tree. A fresh filter for each body.
  static common::JsonParseFilter body_filter();

  // Walks one decoded body and returns the records held. Throws BodyTooDeepError.
  const ReelMap& parse(const Json& data);
  void walk(const Json& obj, std::size_t depth = 1);
  // Examines one media object at walk depth `depth`. An error is printed as a "Parser error:" line
  // and the medium dropped; only a value nested past the walk's limit throws BodyTooDeepError.
  void extract_reel(const Json& item, std::size_t depth = 1);
  Json get_caption(const Json& item) const;

  Json get_reels() const;  // array of the records in insertion order
  std::int64_t count() const { return static_cast<std::int64_t>(reels.size()); }
  void clear() { reels.clear(); }

  ReelMap reels;
  Json max_reel_age_hours;
  Json current_collector;
  Json current_category;
  Json current_language;
  Json current_country;
  Json current_collection_method;
  std::int64_t target_valid_reels = 0;
  std::int64_t max_stale_after_window = 30;
  std::int64_t stale_reels_seen = 0;
  std::unordered_set<std::string> scanned_shortcodes;  // keys as ReelMap forms them
  std::optional<std::string> collection_stop_reason;

  // Seconds since the epoch, with the fraction; tests set their own time.
  std::function<double()> wall_clock;

 private:
  // `caption`'s `text` when `caption` is a mapping holding it, else none; nothing copied.
  static const Json* caption_text(const Json& item);
};

// The key under which ReelMap and the scanned set hold a shortcode. Throws std::invalid_argument
// for a list or a mapping, which cannot serve as a shortcode.
std::string shortcode_key(const Json& shortcode);

}  // namespace pinemoth::collection
