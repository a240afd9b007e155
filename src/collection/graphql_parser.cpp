#include "collection/graphql_parser.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <algorithm>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "common/web_origin.hpp"

namespace pinemoth::collection {
namespace {

const Json* member(const Json& mapping, const char* key) {
  if (!mapping.is_object()) return nullptr;
  const auto it = mapping.find(key);
  return it == mapping.end() ? nullptr : &*it;
}

double hours_limit(const Json& max_reel_age_hours) {
  if (max_reel_age_hours.is_number()) return max_reel_age_hours.get<double>();
  if (max_reel_age_hours.is_boolean()) return max_reel_age_hours.get<bool>() ? 1.0 : 0.0;
  throw std::invalid_argument("max_reel_age_hours is not a number: " + common::text_form(max_reel_age_hours));
}

std::int64_t whole_limit(const Json& value, const char* name) {
  const auto whole = common::to_whole_number(value);
  if (!whole) throw std::invalid_argument(std::string(name) + " is not a whole number");
  return *whole;
}

std::string depth_message() {
  return "GraphQL body nested more than " + std::to_string(GraphQLParser::MAX_WALK_DEPTH) + " levels deep";
}

// The members extract_reel reads. Those in `copied` go into the record as they stand, with
// everything nested in them; of `user` and `caption` only the members named here are read.
bool is_copied_key(const std::string& key) {
  static const std::unordered_set<std::string> copied{
      "code", "taken_at", "media_type", "like_count", "comment_count", "media_repost_count",
      "has_audio", "username", "pk", "text"};
  return copied.contains(key);
}

bool is_read_key(const std::string& key) { return key == "user" || key == "caption" || is_copied_key(key); }

// The state of one filtered parse: one frame for each open array or object.
class BodyFilter {
 public:
  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::key: return on_key(parsed);
      case Json::parse_event_t::value: return on_value(parsed);
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: return on_start(depth, event == Json::parse_event_t::object_start);
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end: return on_end(parsed);
    }
    return true;
  }

 private:
  struct Frame {
    bool is_object = false;
    bool keep_all = false;    // inside a value that is copied whole
    bool wanted = false;      // the value of a read member, or the body itself
    bool has_code = false;
    bool has_user = false;
    bool holds_media = false;  // itself or anything in it
    bool too_deep = false;     // reaches past the walk's limit
    std::string key;           // of the member being read, for an object
  };

  bool read_here() const { return frames_.back().is_object && is_read_key(frames_.back().key); }

  // An unread member of an object is left in as null until the object ends, rather than taken out
  // at once: a later repeat of its key then takes its place, as in a parse that keeps everything.
  // (nlohmann puts a repeat where the key stands, or at the end when it is gone.)
  static bool hold_place(Json& parsed) {
    parsed = nullptr;
    return true;
  }

  bool on_value(Json& parsed) {
    if (frames_.empty() || frames_.back().keep_all || read_here()) return true;
    return frames_.back().is_object ? hold_place(parsed) : false;
  }

  bool on_key(const Json& parsed) {
    Frame& frame = frames_.back();
    frame.key = parsed.get_ref<const std::string&>();
    if (frame.key == "code") frame.has_code = true;
    if (frame.key == "user") frame.has_user = true;
    return true;  // an unread member is dropped with its value, once its value is known
  }

  bool on_start(int depth, bool is_object) {
    Frame frame;
    frame.is_object = is_object;
    if (frames_.empty()) {
      frame.wanted = true;
    } else {
      const Frame& parent = frames_.back();
      frame.keep_all = parent.keep_all || (parent.is_object && is_copied_key(parent.key));
      frame.wanted = frame.keep_all || read_here();
    }
    // The walk counts the body itself as level 1.
    frame.too_deep = static_cast<std::size_t>(depth) + 1 > GraphQLParser::MAX_WALK_DEPTH;
    frames_.push_back(std::move(frame));
    return true;
  }

  bool on_end(Json& parsed) {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    frame.holds_media = frame.holds_media || (frame.has_code && frame.has_user);
    if (!frames_.empty()) {
      frames_.back().holds_media = frames_.back().holds_media || frame.holds_media;
      frames_.back().too_deep = frames_.back().too_deep || frame.too_deep;
    }
    if (frame.keep_all) return true;
    if (!frame.wanted && !frame.holds_media && !frame.too_deep) {
      return !frames_.empty() && frames_.back().is_object ? hold_place(parsed) : false;
    }
    if (parsed.is_object()) drop_held_places(parsed);
    return true;
  }

  // No more repeats can come once an object ends. A null under an unread key is a held place or a
  // null that nothing reads: either way it goes.
  static void drop_held_places(Json& object) {
    auto& members = object.get_ref<Json::object_t&>();
    const auto held = [](const auto& member) { return member.second.is_null() && !is_read_key(member.first); };
    const auto count = static_cast<std::size_t>(std::count_if(members.begin(), members.end(), held));
    if (count == 0) return;
    Json::object_t kept;
    kept.reserve(members.size() - count);
    for (auto& member : members) {
      if (!held(member)) kept.emplace_back(member.first, std::move(member.second));
    }
    members = std::move(kept);
  }

  std::vector<Frame> frames_;
};

}  // namespace

std::string shortcode_key(const Json& shortcode) {
  switch (shortcode.type()) {
    case Json::value_t::string: return "s" + shortcode.get<std::string>();
    case Json::value_t::boolean: return shortcode.get<bool>() ? "btrue" : "bfalse";
    case Json::value_t::number_integer: return "n" + std::to_string(shortcode.get<std::int64_t>());
    case Json::value_t::number_unsigned: return "n" + std::to_string(shortcode.get<std::uint64_t>());
    case Json::value_t::number_float: {
      // A whole real number is the same shortcode as the integer it equals.
      const double value = shortcode.get<double>();
      if (std::trunc(value) == value && std::fabs(value) < 9.2e18) {
        return "n" + std::to_string(static_cast<std::int64_t>(value));
      }
      return "n" + common::decimal_text(value);
    }
    case Json::value_t::array: throw std::invalid_argument("a list cannot serve as a shortcode");
    case Json::value_t::object: throw std::invalid_argument("a mapping cannot serve as a shortcode");
    default: return "z";
  }
}

void ReelMap::insert_or_assign(const Json& shortcode, Json record) {
  const auto [it, inserted] = index_.try_emplace(shortcode_key(shortcode), entries_.size());
  if (inserted) {
    entries_.emplace_back(shortcode, std::move(record));
  } else {
    entries_[it->second].second = std::move(record);
  }
}

const Json* ReelMap::find(const Json& shortcode) const {
  const auto it = index_.find(shortcode_key(shortcode));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void ReelMap::clear() {
  entries_.clear();
  index_.clear();
}

GraphQLParser::GraphQLParser(Json max_reel_age_hours)
    : max_reel_age_hours(std::move(max_reel_age_hours)), wall_clock(common::system_wall_clock) {}

void GraphQLParser::set_context(Json collector, Json category, Json language, Json country,
                                Json collection_method) {
  current_collector = std::move(collector);
  current_category = std::move(category);
  current_language = std::move(language);
  current_country = std::move(country);
  current_collection_method = std::move(collection_method);
}

void GraphQLParser::set_collection_limits(const Json& target, const Json& max_stale) {
  target_valid_reels = std::max<std::int64_t>(1, whole_limit(target, "target_valid_reels"));
  max_stale_after_window = std::max<std::int64_t>(1, whole_limit(max_stale, "max_stale_after_window"));
  stale_reels_seen = 0;
  scanned_shortcodes.clear();
  collection_stop_reason.reset();
}

bool GraphQLParser::should_stop_collection() {
  if (target_valid_reels != 0 && count() >= target_valid_reels) {
    collection_stop_reason = "target_valid_reels_reached";
    return true;
  }
  if (stale_reels_seen >= max_stale_after_window) {
    collection_stop_reason = "stale_reel_boundary_reached";
    return true;
  }
  return false;
}

common::JsonParseFilter GraphQLParser::body_filter() {
  // nlohmann copies the callback before it parses; the copies share one state.
  auto state = std::make_shared<BodyFilter>();
  return [state](int depth, Json::parse_event_t event, Json& parsed) { return (*state)(depth, event, parsed); };
}

const ReelMap& GraphQLParser::parse(const Json& data) {
  walk(data);
  return reels;
}

void GraphQLParser::walk(const Json& obj, std::size_t depth) {
  if (!obj.is_structured()) return;
  if (depth > MAX_WALK_DEPTH) throw BodyTooDeepError(depth_message());
  if (obj.is_object() && obj.contains("code") && obj.contains("user")) extract_reel(obj, depth);
  for (const auto& child : obj) walk(child, depth + 1);
}

void GraphQLParser::extract_reel(const Json& item, std::size_t depth) {
  // The record copies values of the medium, and copying recurses once per level. A value nested
  // past the walk's limit is refused before it is copied: the walk would refuse it next anyway.
  // `below_item` is 1 for the medium's own members, 2 for members of its `user` or `caption`.
  const auto copy_within_walk = [depth](const Json* value, std::size_t below_item, Json fallback) {
    if (value == nullptr) return fallback;
    const std::size_t position = depth + below_item;
    if (position > MAX_WALK_DEPTH + 1 || common::nesting_exceeds(*value, MAX_WALK_DEPTH + 1 - position)) {
      throw BodyTooDeepError(depth_message());
    }
    return *value;
  };
  try {
    const Json* code = member(item, "code");
    if (code == nullptr || !common::is_truthy(*code)) return;
    const std::string key = shortcode_key(*code);
    if (scanned_shortcodes.contains(key)) return;
    scanned_shortcodes.insert(key);
    const Json shortcode = *code;

    const Json* taken_at = member(item, "taken_at");
    if (taken_at == nullptr || !common::is_truthy(*taken_at)) return;
    const auto published = common::to_decimal_number(*taken_at);
    if (!published) return;

    const double age_hours = (wall_clock() - *published) / 3600.0;
    if (age_hours > hours_limit(max_reel_age_hours)) {
      ++stale_reels_seen;
      common::console_line("OLD REEL REJECTED:", shortcode, "| age:", common::round_to_hundredths(age_hours), "hours",
                           "| max:", max_reel_age_hours, "hours");
      return;
    }
    stale_reels_seen = 0;

    // A missing `user` and one that is no mapping both give "unknown" and no identifier.
    const Json* user = member(item, "user");
    if (user != nullptr && !user->is_object()) user = nullptr;
    const Json* media_type = member(item, "media_type");
    Json record = Json::object();
    record["shortcode"] = shortcode;
    record["url"] = common::instagram_origin() + "/reels/" + common::text_form(shortcode) + "/";
    record["username"] = user != nullptr ? copy_within_walk(member(*user, "username"), 2, "unknown") : Json("unknown");
    record["user_id"] = user != nullptr ? copy_within_walk(member(*user, "pk"), 2, nullptr) : Json();
    record["likes"] = copy_within_walk(member(item, "like_count"), 1, 0);
    record["comments"] = copy_within_walk(member(item, "comment_count"), 1, 0);
    record["reposts"] = copy_within_walk(member(item, "media_repost_count"), 1, 0);
    record["taken_at"] = *taken_at;
    record["caption"] = copy_within_walk(caption_text(item), 2, nullptr);
    record["has_audio"] = copy_within_walk(member(item, "has_audio"), 1, false);
    record["is_video"] = media_type != nullptr && media_type->is_number() && *media_type == 2;
    record["collector"] = current_collector;
    record["category"] = current_category;
    record["language"] = current_language;
    record["country"] = current_country;
    record["collection_method"] = current_collection_method;
    record["collected_at"] = wall_clock();

    const Json username = record["username"];
    const Json likes = record["likes"];
    reels.insert_or_assign(shortcode, std::move(record));
    common::console_line("NEW REEL:", username, "|", "method:", current_collection_method, "| likes:", likes);
    common::console_line("TOTAL REELS:", count());
  } catch (const BodyTooDeepError&) {
    throw;
  } catch (const std::exception& error) {
    common::console_line("Parser error:", error.what());
  }
}

const Json* GraphQLParser::caption_text(const Json& item) {
  const Json* caption = member(item, "caption");
  return caption != nullptr && caption->is_object() ? member(*caption, "text") : nullptr;
}

Json GraphQLParser::get_caption(const Json& item) const {
  const Json* text = caption_text(item);
  // A text nested past the walk's limit would overflow the copy; an unusable caption reads null.
  if (text == nullptr || common::nesting_exceeds(*text, MAX_WALK_DEPTH)) return nullptr;
  return *text;
}

Json GraphQLParser::get_reels() const {
  Json records = Json::array();
  for (const auto& [shortcode, record] : reels) records.push_back(record);
  return records;
}

}  // namespace pinemoth::collection
