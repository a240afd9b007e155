#include "platform/process_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pinemoth::platform::detail {
namespace {

// A listing of processes: id, listed parent, creation time (none: it has ended by the time it is
// asked).
struct Listed {
  std::uint32_t pid;
  std::uint32_t parent;
  std::optional<std::uint64_t> created;
};

struct TreeCase {
  const char* what;
  std::vector<Listed> listing;
  std::vector<std::uint32_t> tree;  // of root 10, created at 100
};

TEST(ProcessTree, TakesOnlyChildrenCreatedAfterTheirParent) {
  const std::vector<TreeCase> cases = {
      {"children and grandchildren, breadth first",
       {{10, 1, 100}, {11, 10, 110}, {12, 10, 120}, {13, 11, 130}, {99, 1, 50}},
       {10, 11, 12, 13}},
      {"the same moment as the parent counts as after it", {{11, 10, 100}}, {10, 11}},
      // The parent id 10 passed to the root after the true parent had ended: 11 and what it
      // started belong to no tree of the root.
      {"a child older than its parent is none, nor are its children",
       {{11, 10, 90}, {12, 11, 95}, {13, 10, 101}},
       {10, 13}},
      {"a grandchild is measured against its own parent", {{11, 10, 200}, {12, 11, 150}}, {10, 11}},
      {"an ended child is left out with its children", {{11, 10, std::nullopt}, {12, 11, 130}}, {10}},
      {"the idle process names itself; id 0 is no process", {{0, 10, 200}, {10, 10, 100}}, {10}},
      {"an id met again through a loop is taken once", {{11, 10, 110}, {10, 11, 100}}, {10, 11}},
  };
  for (const auto& [what, listing, expected] : cases) {
    std::vector<ListedProcess> processes;
    std::map<std::uint32_t, std::optional<std::uint64_t>> created;
    for (const auto& entry : listing) {
      processes.push_back({entry.pid, entry.parent});
      created[entry.pid] = entry.created;
    }
    std::map<std::uint32_t, int> asked;
    const auto tree = process_tree(10, 100, processes, [&](std::uint32_t pid) {
      ++asked[pid];
      return created.at(pid);
    });
    EXPECT_EQ(tree, expected) << what;
    EXPECT_EQ(asked.count(10), 0u) << what;
    for (const auto& [pid, times] : asked) EXPECT_EQ(times, 1) << what << ": " << pid;
  }
}

TEST(ConsoleOutput, LineEndsBecomeNewlinesAndTheLastOnesGo) {
  struct Case {
    std::string captured;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"SUCCESS: ended.\r\n", "SUCCESS: ended."},
      {"one\r\ntwo\r\n\r\n", "one\ntwo"},
      {"one\r\n\r\ntwo", "one\n\ntwo"},  // an empty line inside stays
      {"10%\r20%\r\n", "10%\n20%"},      // a CR alone ends a line too, it does not glue the two
      {"plain\n", "plain"},
      {"\r\n\n\r", ""},
  };
  for (const auto& [captured, text] : cases) EXPECT_EQ(console_output_lines(captured), text) << captured;
}

TEST(ProgramCandidates, OnlyAbsoluteFoldersOfPathInOrder) {
  struct Case {
    std::wstring path;
    std::wstring program;
    std::vector<std::wstring> candidates;
  };
  const std::vector<Case> cases = {
      {L"C:\\Windows\\system32;D:\\Tools\\", L"taskkill",
       {L"C:\\Windows\\system32\\taskkill.exe", L"D:\\Tools\\taskkill.exe"}},
      {L"C:\\bin", L"tool.cmd", {L"C:\\bin\\tool.cmd"}},  // a name with an extension keeps it
      {L"\"C:\\Program Files\\Chrome\";;C:\\bin", L"chrome",
       {L"C:\\Program Files\\Chrome\\chrome.exe", L"C:\\bin\\chrome.exe"}},
      {L"\\\\server\\share\\bin;c:/tools", L"x", {L"\\\\server\\share\\bin\\x.exe", L"c:/tools\\x.exe"}},
      // The current folder, a folder below it, one of the current drive's root or its current
      // folder: all depend on where the program stands.
      {L".;bin;\\bin;C:bin;..\\up;\"\"", L"x", {}},
      {L"", L"x", {}},
  };
  for (const auto& [path, program, candidates] : cases) {
    EXPECT_EQ(program_candidates(path, program), candidates) << std::string(path.begin(), path.end());
  }
}

}  // namespace
}  // namespace pinemoth::platform::detail
