/*
 * Checks how JSON is written as an indented file and as a single line, how text is read back
 * strictly and within a depth limit, and how a string is decoded inside its own buffer. For the
 * in-place decoder the ordinary parser is the yardstick: both must yield the same text or refuse
 * the same literal. The cases share no state, and those that need files use a temporary directory.
 * The last one covers how the console prints values and banners.
 */
#include "common/json_form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.hpp"
#include "support/line_endings.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::common {
namespace {

TEST(JsonForm, FileForm) {
  Json value = Json::object();
  value["collectors"] = Json::array();
  // Settings files carry the platform's line ending ("\r\n" on Windows).
  using test::with_platform_line_endings;
  EXPECT_EQ(to_file_text(value), with_platform_line_endings("{\n  \"collectors\": []\n}"));
  const Json nested = Json::parse(R"({"z": 1, "a": {"b": [1, {}], "c": "حساب"}, "e": "\u0001\"\\"})");
  // Members keep their order, with "z" before "a", an empty object stays on one line, and only
  // control characters, quotes and backslashes are escaped, not Arabic letters.
  EXPECT_EQ(to_file_text(nested),
            with_platform_line_endings("{\n  \"z\": 1,\n  \"a\": {\n    \"b\": [\n      1,\n      {}\n    ],\n"
            "    \"c\": \"حساب\"\n  },\n  \"e\": \"\\u0001\\\"\\\\\"\n}"));
}

TEST(JsonForm, OneLineForm) {
  const Json record = Json::parse(R"({"shortcode": "abc", "likes": 3, "n": null, "l": [1, 2], "c": "ü", "o": {}})");
  // A blank follows each comma and colon, so the input comes back character for character.
  EXPECT_EQ(to_one_line_text(record),
            R"({"shortcode": "abc", "likes": 3, "n": null, "l": [1, 2], "c": "ü", "o": {}})");
  EXPECT_EQ(to_one_line_text(Json(1.5)), "1.5");
}

TEST(JsonForm, StrictReading) {
  // A byte order mark is refused, as is a byte that is not valid UTF-8 further down.
  EXPECT_THROW(parse_json_text("\xEF\xBB\xBF{}"), Json::parse_error);
  EXPECT_THROW(parse_json_text("{"), Json::parse_error);
  EXPECT_THROW(parse_json_text("\"\xff\""), Json::parse_error);
  EXPECT_EQ(parse_json_text(" [] "), Json::array());

  test::TempDir dir;
  test::write_file(dir / "bom.json", "\xEF\xBB\xBF{}");
  std::filesystem::create_directory(dir / "folder.json");
  for (const char* name : {"bom.json", "folder.json", "missing.json"}) {
    // A malformed file, a directory and a missing file must all raise the same error type, with
    // the file's name in the text.
    try {
      read_json_file(dir / name);
      ADD_FAILURE() << name;
    } catch (const JsonFileError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

TEST(JsonForm, DepthBoundedReading) {
  // Brackets inside strings, escaped quotes included, do not nest.
  EXPECT_EQ(parse_json_text(R"([["[[[[", "\"{{{{"]])", 2), Json::parse(R"([["[[[[", "\"{{{{"]])"));
  // The second backslash is itself escaped, so the brackets behind the string count: the outer
  // array plus two more make 3, over the limit of 2.
  EXPECT_THROW(parse_json_text(R"(["\\", [[1]]])", 2), Json::parse_error);  // the string ends after "\\"
  EXPECT_EQ(parse_json_text(R"(["\\", [[1]]])", 3)[1], Json::parse("[[1]]"));
  EXPECT_EQ(parse_json_text(R"({"a": [{}]})", 3).dump(), R"({"a":[{}]})");
  EXPECT_THROW(parse_json_text(R"({"a": [{}]})", 2), Json::parse_error);
  EXPECT_THROW(parse_json_text(std::string(100'000, '[') + std::string(100'000, ']'), 1000), Json::parse_error);
  EXPECT_THROW(parse_json_text("[]]", 5), Json::parse_error);  // malformed text is still the parser's to refuse

  // A plain value has depth 0 and an empty array already has 1. Below, the array inside an object
  // inside an array makes 3.
  EXPECT_FALSE(nesting_exceeds(Json(1), 0));
  EXPECT_TRUE(nesting_exceeds(Json::array(), 0));
  EXPECT_FALSE(nesting_exceeds(Json::parse(R"([1, {"a": [2]}, []])"), 3));
  EXPECT_TRUE(nesting_exceeds(Json::parse(R"([1, {"a": [2]}, []])"), 2));
}

// A string decoded in place reads as the parser reads it, and what the parser refuses is refused.
TEST(JsonForm, StringDecodedInPlace) {
  const std::vector<std::string> valid = {
      R"("")", R"("plain text")", R"("\"\\\/\b\f\n\r\t")", R"("caf\u00e9 \u20ac")",
      R"("\ud83d\ude00 after a pair")", "\"raw UTF-8: \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
      R"("\u0000 a null inside")"};
  for (const std::string& literal : valid) {
    std::string text = literal + ", \"after\"";  // what follows the closing quote is not read
    std::size_t length = 0;
    const std::size_t close = decode_json_string_in_place(text.data() + 1, text.size() - 1, length);
    // Decoding starts after the opening quote, and positions count from there: a literal of n
    // characters has its closing quote at n - 2, so 0 for an empty string.
    EXPECT_EQ(close, literal.size() - 2) << literal;
    // The decoded bytes begin at index 1 and can be fewer than the source had. The length is
    // needed because one literal decodes to a null character.
    EXPECT_EQ(text.substr(0, length + 1).substr(1), Json::parse(literal).get<std::string>()) << literal;
  }
  const std::vector<std::string> invalid = {
      R"("\x")", "\"a raw\nline break\"", R"("\ud83d alone")", R"("\ude00 alone")", R"("\ud83d\u0041")",
      R"("\u12")", R"("\u12g4")", "\"\xff\"", "\"\xc3\"", R"("no closing quote)", R"("ends in a backslash\)"};
  for (const std::string& literal : invalid) {
    // Asking the parser first proves that the literal really is invalid, so a mistaken row cannot
    // pass unnoticed.
    EXPECT_THROW(Json::parse(literal), Json::parse_error) << literal;
    std::string text = literal;
    std::size_t length = 0;
    EXPECT_THROW(decode_json_string_in_place(text.data() + 1, text.size() - 1, length), Json::parse_error)
        << literal;
  }
}

TEST(JsonForm, CopyWithRoomKeepsMembersInOrder) {
  const Json reel = Json::parse(R"({"b": 1, "a": [2], "c": null})");
  Json copy = copy_with_room(reel, 3);
  EXPECT_EQ(copy.dump(), reel.dump());
  // The added member goes to the end, after the copied ones.
  copy["d"] = 4;
  EXPECT_EQ(copy.dump(), R"({"b":1,"a":[2],"c":null,"d":4})");
  // A value that is not an object is copied as it is.
  EXPECT_EQ(copy_with_room(Json::array({1}), 3), Json::array({1}));
}

TEST(Console, LinesAndBanners) {
  ConsoleCapture capture;
  console_line("TOTAL REELS:", 3);
  console_line("OLD REEL REJECTED:", "abc", 170.0, true);
  console_banner("Title");
  // Values are joined by single blanks, 170.0 keeps its decimal and true prints as True. A banner
  // starts with an empty line.
  EXPECT_EQ(capture.text(), "TOTAL REELS: 3\nOLD REEL REJECTED: abc 170.0 True\n\n" + std::string(60, '=') +
                                "\nTitle\n" + std::string(60, '=') + "\n");
}

}  // namespace
}  // namespace pinemoth::common
