/*
 * Checks how a list of arguments becomes one Windows command line, by comparing it with a table of
 * exact expected texts. On Windows the same table also goes through the system's splitter and must
 * come back unchanged, which tests the table itself as well as the function. Input that cannot be
 * expressed in a command line has to raise instead.
 */
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/wide_text.hpp"
#endif

namespace pinemoth::platform {
namespace {

struct QuotingCase {
  // The first element is the program, which follows other quoting rules than the arguments after
  // it.
  std::vector<std::string> arguments;
  std::string command_line;
};

// Raw strings: every backslash and quote below is one character of the argument or the line.
const std::vector<QuotingCase> quoting_cases = {
    {{"p"}, R"(p)"},
    {{"p", "plain", "--flag=1"}, R"(p plain --flag=1)"},
    {{"p", ""}, R"(p "")"},
    {{"p", "", ""}, R"(p "" "")"},
    {{"p", "a b"}, R"(p "a b")"},
    {{"p", "tab\there", "line\nbreak", "v\vtab"}, "p \"tab\there\" \"line\nbreak\" \"v\vtab\""},
    {{"p", R"(a"b)"}, R"(p "a\"b")"},
    {{"p", R"(")"}, R"(p "\"")"},
    {{"p", R"(a\b)"}, R"(p a\b)"},
    {{"p", R"(C:\dir\)"}, R"(p C:\dir\)"},
    {{"p", R"(a\"b)"}, R"(p "a\\\"b")"},
    {{"p", R"(a\\"b)"}, R"(p "a\\\\\"b")"},
    {{"p", R"(a b\)"}, R"(p "a b\\")"},
    {{"p", R"(a b\\)"}, R"(p "a b\\\\")"},
    {{"p", R"(a\\b c)"}, R"(p "a\\b c")"},
    {{"p", R"(\\server\share\x y)"}, R"(p "\\server\share\x y")"},
    {{"p", "--user-data-dir=C:\\Users\\Ann Lee\\Chrome Profile\\"},
     R"(p "--user-data-dir=C:\Users\Ann Lee\Chrome Profile\\")"},
    {{"p", "آ ب", "日本"}, "p \"آ ب\" 日本"},
    {{R"(C:\Program Files\Chrome\chrome.exe)", "--no-first-run"},
     R"("C:\Program Files\Chrome\chrome.exe" --no-first-run)"},
    // The program's own backslashes are never escapes, not even before the closing quote.
    {{R"(C:\My Tools\)", "x"}, R"("C:\My Tools\" x)"},
};

// Backslashes are doubled only where a quote follows them. The argument a\"b has one before its
// quote, so it gets two for the backslash and one to escape the quote, three in all. In a\\b c the
// backslashes meet no quote and stay two.
TEST(WindowsCommandLine, QuotesEachArgumentSoThatItSplitsBackTheSame) {
  for (const auto& [arguments, command_line] : quoting_cases) {
    EXPECT_EQ(windows_command_line(arguments), command_line) << command_line;
  }
}

TEST(WindowsCommandLine, RefusesWhatNoCommandLineCanCarry) {
  // In turn: no program at all, a quote inside the program name, which has no escape there, and a
  // NUL in an argument or in the program, which would end the line early. The explicit lengths
  // keep those NULs in the strings.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {R"(C:\a"b.exe)"},
      {"p", std::string("a\0b", 3)},
      {std::string("p\0", 2)},
  };
  for (const auto& arguments : refused) EXPECT_THROW(windows_command_line(arguments), std::invalid_argument);
}

#ifdef _WIN32
// The system's own splitter gives back every vector of the table.
TEST(WindowsCommandLine, SplitsBackThroughTheSystemsOwnSplitter) {
  for (const auto& [arguments, command_line] : quoting_cases) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(to_wide(windows_command_line(arguments)).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    // The pieces are copied out before the block that holds them is freed.
    for (int i = 0; i < count; ++i) back.push_back(to_utf8(split[i]));
    // The splitter returns the pointers and their texts as one allocation, so a single call frees
    // everything.
    LocalFree(split);
    EXPECT_EQ(back, arguments) << command_line;
  }
}
#endif

}  // namespace
}  // namespace pinemoth::platform
