#pragma once
// The JSON forms the system writes and the strict reading of JSON files.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::common {

// Settings-file form: two spaces per level, one member or element per line, ": " after keys,
// "[]" and "{}" for empty containers, non-ASCII written as itself, members in mapping order,
// the platform's line ending, no line break after the last bracket.
std::string to_file_text(const Json& value);

// One-line form: ", " between members and elements, ": " between key and value, no indentation,
// non-ASCII written as itself.
std::string to_one_line_text(const Json& value);

// A file that exists but cannot be read as JSON; the text names the file.
class JsonFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strict JSON text: the whole text is one JSON value in UTF-8. A byte-order mark makes it
// malformed (nlohmann would skip it silently). Throws nlohmann's parse_error.
Json parse_json_text(std::string_view text);

// Reads a whole file as strict JSON text. Any failure (not a regular file, unreadable, not UTF-8,
// not JSON) throws JsonFileError whose text names the file and the reason.
Json read_json_file(const std::filesystem::path& path);

}  // namespace pinemoth::common
