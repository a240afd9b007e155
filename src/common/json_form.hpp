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

// Strict JSON text, as above, whose arrays and objects nest at most `max_depth` levels. nlohmann
// parses any depth, but copying, printing or comparing such a value recurses once per level, so a
// hostile body from the network is refused here, before it is built. Throws nlohmann's parse_error.
Json parse_json_text(std::string_view text, std::size_t max_depth);

// Decides, as the text is parsed, what of it is built into the value: nlohmann's parser callback
// (depth, event, the value so far), false to leave the element out. A reader that needs a small
// part of a large text keeps its memory to that part instead of building the whole tree first.
using JsonParseFilter = Json::parser_callback_t;

// Strict JSON text nested at most `max_depth` levels, as above, of which only what `keep` accepts
// is built. Throws nlohmann's parse_error; an empty `keep` keeps everything.
Json parse_json_text(std::string_view text, std::size_t max_depth, const JsonParseFilter& keep);

// Strict JSON text, as above, except that arrays and objects deeper than `max_depth` levels are
// left out of the value instead of failing the parse; `cut` tells whether any was. For a peer's
// message whose shallow part (which request it answers) still matters when the rest is refused.
Json parse_json_text_cut(std::string_view text, std::size_t max_depth, bool& cut);

// Decodes in place the JSON string whose text starts at `text`, just after its opening quote: the
// decoded bytes are moved to the front (unescaping only shrinks text) and `length` says how many
// they are. Returns the position of the closing quote. A Json::parse_error, as the parser gives,
// for a string that is not valid JSON (a bad escape, a raw control character, malformed UTF-8, a
// lone surrogate, no closing quote); `text` is then left unspecified.
std::size_t decode_json_string_in_place(char* text, std::size_t size, std::size_t& length);

// How deep a JSON body from the network may nest before it is refused unread. Instagram's GraphQL
// bodies nest a few dozen levels; the GraphQL parser sets a tighter limit of its own on its walk.
inline constexpr std::size_t MAX_NETWORK_JSON_DEPTH = 10000;

// True when `value` holds arrays or objects nested more than `levels` levels deep (a scalar nests
// 0 levels, [] and {} one, [[1]] two). Looks without recursion, and stops once the bound is passed.
bool nesting_exceeds(const Json& value, std::size_t levels);

// A copy of a mapping with room for `extra_members` more members. A mapping keeps its members in a
// vector whose keys are const, so growing it copies every member, values and all; a copy that is
// about to gain members is better made with the room already there. Anything else is copied as is.
Json copy_with_room(const Json& mapping, std::size_t extra_members);

// How deep a JSON file (settings, defaults, the language file) may nest. The program's own files
// nest a few levels; the bound keeps a hand-edited or hostile file from building a value that
// copying or printing would recurse through until the stack runs out, also on the smaller stacks
// of Windows threads.
inline constexpr std::size_t MAX_FILE_JSON_DEPTH = 1000;

// Reads a whole file as strict JSON text nested at most MAX_FILE_JSON_DEPTH levels. Any failure
// (not a regular file, unreadable, not UTF-8, not JSON, too deep) throws JsonFileError whose text
// names the file and the reason.
Json read_json_file(const std::filesystem::path& path);

}  // namespace pinemoth::common
