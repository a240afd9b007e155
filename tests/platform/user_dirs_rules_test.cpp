/*
 * Checks which folder windows_local_app_data picks from a set of variables. Each case hands it two
 * callables, one that looks a variable up in a map and one that gives the current folder, so no
 * case has to change the environment of the process.
 */
#include "platform/user_dirs_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pinemoth::platform::detail {
namespace {

TEST(WindowsLocalAppData, LocalAppDataThenTheHomeFolderInItsOrder) {
  struct Case {
    std::map<std::wstring, std::wstring> variables;  // the set, non-empty ones
    std::wstring folder;
  };
  const std::wstring home = L"C:\\Users\\\x0622\x0646\x0627";  // a user name outside any ANSI code page
  const std::vector<Case> cases = {
      {{{L"LOCALAPPDATA", L"D:\\Missing\\Local"}, {L"USERPROFILE", home}}, L"D:\\Missing\\Local"},
      {{{L"USERPROFILE", home}, {L"HOMEDRIVE", L"E:"}, {L"HOMEPATH", L"\\Home"}}, home + L"\\AppData\\Local"},
      {{{L"USERPROFILE", L"C:\\"}}, L"C:\\AppData\\Local"},  // no second separator
      {{{L"HOMEDRIVE", L"E:"}, {L"HOMEPATH", L"\\Home\\ann"}}, L"E:\\Home\\ann\\AppData\\Local"},
      {{{L"HOMEDRIVE", L"E:"}}, L"F:\\Work\\AppData\\Local"},  // half a home: the current folder
      {{{L"HOMEPATH", L"\\Home\\ann"}}, L"F:\\Work\\AppData\\Local"},
      {{}, L"F:\\Work\\AppData\\Local"},
  };
  for (const auto& [variables, folder] : cases) {
    int current_asked = 0;
    const auto read = [&](const wchar_t* name) -> std::optional<std::wstring> {
      const auto found = variables.find(name);
      // An absent name reads as nullopt, not as an empty text: with HOMEDRIVE alone, HOMEPATH is
      // unset.
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    const auto current = [&] {
      ++current_asked;
      return std::wstring(L"F:\\Work");
    };
    // Only the failure message is narrowed to char, which garbles the Persian letters; the
    // comparison itself is on wide text.
    EXPECT_EQ(windows_local_app_data(read, current), folder) << std::string(folder.begin(), folder.end());
    // The current folder is the last resort: results on F: need one call, those on C:, D: or E:
    // none.
    EXPECT_EQ(current_asked, folder.starts_with(L"F:") ? 1 : 0);
  }
}

}  // namespace
}  // namespace pinemoth::platform::detail
