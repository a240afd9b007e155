#include "common/json_form.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/text_files.hpp"

namespace pinemoth::common {
namespace {

std::string dump_scalar(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

void append_one_line(const Json& value, std::string& out) {
  if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) out += ", ";
      first = false;
      out += dump_scalar(Json(key));
      out += ": ";
      append_one_line(member, out);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      append_one_line(element, out);
    }
    out.push_back(']');
  } else {
    out += dump_scalar(value);
  }
}

// nlohmann would skip a byte-order mark silently.
void refuse_byte_order_mark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    throw Json::parse_error::create(101, 1, "byte-order mark before the JSON text", nullptr);
  }
}

}  // namespace

std::string to_file_text(const Json& value) {
  std::string text = value.dump(2, ' ', false, Json::error_handler_t::strict);
  const std::string_view ending = platform::text_line_ending;
  if (ending == "\n") return text;
  // JSON text holds no raw line breaks inside strings, so every '\n' is a line end.
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += ending;
    else out.push_back(c);
  }
  return out;
}

std::string to_one_line_text(const Json& value) {
  std::string out;
  append_one_line(value, out);
  return out;
}

Json parse_json_text(std::string_view text) {
  refuse_byte_order_mark(text);
  return Json::parse(text.begin(), text.end());
}

namespace {

// One strict parse whose arrays and objects may nest `max_depth` levels. nlohmann's parser keeps
// its own stack on the heap, so any depth parses; its callback sees each container's depth as it
// opens, which bounds the tree built here without a second pass over the text.
Json parse_bounded(std::string_view text, std::size_t max_depth, bool throw_when_deeper, bool& cut) {
  refuse_byte_order_mark(text);
  cut = false;
  const auto limit = static_cast<int>(std::min<std::size_t>(max_depth, INT32_MAX));
  return Json::parse(
      text.begin(), text.end(),
      [limit, throw_when_deeper, &cut](int depth, Json::parse_event_t event, Json&) {
        if (depth < limit ||
            (event != Json::parse_event_t::object_start && event != Json::parse_event_t::array_start))
          return true;
        if (throw_when_deeper) {
          throw Json::parse_error::create(
              101, 0, "JSON text nested more than " + std::to_string(limit) + " levels deep", nullptr);
        }
        cut = true;
        return false;  // the container and everything in it are read and dropped
      });
}

}  // namespace

Json parse_json_text(std::string_view text, std::size_t max_depth) {
  bool cut = false;
  return parse_bounded(text, max_depth, true, cut);
}

Json parse_json_text_cut(std::string_view text, std::size_t max_depth, bool& cut) {
  return parse_bounded(text, max_depth, false, cut);
}

bool nesting_exceeds(const Json& value, std::size_t levels) {
  if (!value.is_structured()) return false;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > levels) return true;
    for (const auto& child : *node) {
      if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
  }
  return false;
}

Json copy_with_room(const Json& mapping, std::size_t extra_members) {
  if (!mapping.is_object()) return mapping;
  const auto& source = mapping.get_ref<const Json::object_t&>();
  Json copy = Json::object();
  auto& members = copy.get_ref<Json::object_t&>();
  members.reserve(source.size() + extra_members);
  for (const auto& member : source) members.push_back(member);
  return copy;
}

Json read_json_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    throw JsonFileError("Cannot read JSON file " + path.string() + ": not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in && !in.eof()) {
    throw JsonFileError("Cannot read JSON file " + path.string());
  }
  try {
    return parse_json_text(content.str(), MAX_FILE_JSON_DEPTH);
  } catch (const Json::exception& e) {
    throw JsonFileError("Malformed JSON file " + path.string() + ": " + e.what());
  }
}

}  // namespace pinemoth::common
