#include "common/json_form.hpp"

#include <fstream>
#include <sstream>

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
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    throw Json::parse_error::create(101, 1, "byte-order mark before the JSON text", nullptr);
  }
  return Json::parse(text.begin(), text.end());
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
    return parse_json_text(content.str());
  } catch (const Json::exception& e) {
    throw JsonFileError("Malformed JSON file " + path.string() + ": " + e.what());
  }
}

}  // namespace pinemoth::common
