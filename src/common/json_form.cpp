#include "common/json_form.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/utf8.hpp"
#include "platform/durable_file.hpp"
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

// One strict parse whose arrays and objects may nest `max_depth` levels, built as `keep` decides.
// nlohmann's parser keeps its own stack on the heap, so any depth parses; its callback sees each
// container's depth as it opens, which bounds the tree without a second pass over the text.
Json parse_filtered(std::string_view text, std::size_t max_depth, const JsonParseFilter& keep) {
  refuse_byte_order_mark(text);
  const auto limit = static_cast<int>(std::min<std::size_t>(max_depth, INT32_MAX));
  return Json::parse(
      text.begin(), text.end(),
      [limit, &keep](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth >= limit &&
            (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)) {
          throw Json::parse_error::create(
              101, 0, "JSON text nested more than " + std::to_string(limit) + " levels deep", nullptr);
        }
        return keep(depth, event, parsed);
      });
}

// Builds the value of a bounded parse from nlohmann's SAX events. Unlike nlohmann's own builder it
// moves each string out of the lexer instead of copying it: a protocol message that carries a
// response body of many megabytes then holds it once, not twice.
class MovingBuilder {
 public:
  MovingBuilder(Json& root, std::size_t max_depth, bool throw_when_deeper, bool& cut)
      : root_(root), max_depth_(max_depth), throw_when_deeper_(throw_when_deeper), cut_(cut) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return put(value); }
  bool string(std::string& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(std::move(value)); }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& key) {
    // A repeated key keeps its first place and takes the later value, as nlohmann's parse does.
    if (skipped_ == 0) member_ = &(*open_.back())[key];
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

 private:
  // The place of the next value: the root, the member whose key came last, or a new element.
  Json* place() {
    if (open_.empty()) return &root_;
    Json& container = *open_.back();
    if (container.is_array()) {
      container.get_ref<Json::array_t&>().emplace_back();
      return &container.get_ref<Json::array_t&>().back();
    }
    return member_;
  }

  template <class Value>
  bool put(Value&& value) {
    if (skipped_ == 0) *place() = Json(std::forward<Value>(value));
    return true;
  }

  bool open(Json::value_t type) {
    if (skipped_ > 0 || open_.size() >= max_depth_) {
      if (skipped_ == 0 && throw_when_deeper_) {
        throw Json::parse_error::create(
            101, 0, "JSON text nested more than " + std::to_string(max_depth_) + " levels deep", nullptr);
      }
      // The container and everything in it are read and dropped.
      if (skipped_ == 0) cut_ = true;
      ++skipped_;
      return true;
    }
    Json* at = place();
    *at = Json(type);
    open_.push_back(at);
    return true;
  }

  bool close() {
    if (skipped_ > 0) --skipped_;
    else open_.pop_back();
    return true;
  }

  Json& root_;
  std::size_t max_depth_;
  bool throw_when_deeper_;
  bool& cut_;
  std::vector<Json*> open_;
  Json* member_ = nullptr;
  std::size_t skipped_ = 0;  // levels open inside a dropped container
};

Json parse_moving(std::string_view text, std::size_t max_depth, bool throw_when_deeper, bool& cut) {
  refuse_byte_order_mark(text);
  cut = false;
  Json root;
  MovingBuilder builder(root, max_depth, throw_when_deeper, cut);
  Json::sax_parse(text.begin(), text.end(), &builder);
  return root;
}

[[noreturn]] void throw_bad_string(std::size_t at, const std::string& what) {
  throw Json::parse_error::create(101, at, "invalid string: " + what, nullptr);
}

// The value of the four hex digits at `text`, or -1.
int32_t hex_quad(const char* text) {
  int32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::size_t decode_json_string_in_place(char* text, std::size_t size, std::size_t& length) {
  const std::string_view whole(text, size);
  std::size_t read = 0;
  std::size_t written = 0;  // never ahead of `read`
  while (read < size) {
    const auto c = static_cast<unsigned char>(text[read]);
    if (c == '"') {
      length = written;
      return read;
    }
    if (c < 0x20) throw_bad_string(read, "control character must be escaped");
    if (c >= 0x80) {
      const std::size_t start = read;
      if (!utf8::next(whole, read)) throw_bad_string(start, "ill-formed UTF-8 byte");
      for (std::size_t i = start; i < read; ++i) text[written++] = text[i];
      continue;
    }
    if (c != '\\') {
      text[written++] = text[read++];
      continue;
    }
    if (read + 1 >= size) break;
    const char escape = text[read + 1];
    // Each escape letter followed by what it stands for.
    const char* simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
    bool done = false;
    for (const char* pair = simple; *pair != 0; pair += 2) {
      if (escape == pair[0]) {
        text[written++] = pair[1];
        read += 2;
        done = true;
        break;
      }
    }
    if (done) continue;
    if (escape != 'u') throw_bad_string(read, "forbidden character after backslash");
    if (read + 6 > size) break;
    const int32_t unit = hex_quad(text + read + 2);
    if (unit < 0) throw_bad_string(read, "'\\u' must be followed by 4 hex digits");
    const std::size_t escape_start = read;
    read += 6;
    char32_t code = static_cast<char32_t>(unit);
    if (unit >= 0xDC00 && unit <= 0xDFFF) throw_bad_string(escape_start, "lone low surrogate");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int32_t low = read + 6 <= size && text[read] == '\\' && text[read + 1] == 'u'
                              ? hex_quad(text + read + 2)
                              : -1;
      if (low < 0xDC00 || low > 0xDFFF) throw_bad_string(escape_start, "surrogate without its pair");
      read += 6;
      code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    written += utf8::put(text + written, code);  // at most as many bytes as its escape took
  }
  throw_bad_string(size, "missing closing quote");
}

Json parse_json_text(std::string_view text, std::size_t max_depth) {
  bool cut = false;
  return parse_moving(text, max_depth, true, cut);
}

Json parse_json_text(std::string_view text, std::size_t max_depth, const JsonParseFilter& keep) {
  if (!keep) return parse_json_text(text, max_depth);
  return parse_filtered(text, max_depth, keep);
}

Json parse_json_text_cut(std::string_view text, std::size_t max_depth, bool& cut) {
  return parse_moving(text, max_depth, false, cut);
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
  std::string content;
  try {
    content = platform::read_file_whole(path);
  } catch (const std::filesystem::filesystem_error&) {
    throw JsonFileError("Cannot read JSON file " + path.string());
  }
  try {
    return parse_json_text(content, MAX_FILE_JSON_DEPTH);
  } catch (const Json::exception& e) {
    throw JsonFileError("Malformed JSON file " + path.string() + ": " + e.what());
  }
}

}  // namespace pinemoth::common
