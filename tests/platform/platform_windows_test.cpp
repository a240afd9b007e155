#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_integration.hpp"
#include "platform/user_dirs.hpp"
#include "platform/utf8_path.hpp"
#include "platform/wide_text.hpp"
#include "support/temp_dir.hpp"
#include "wine_host.hpp"

namespace pinemoth::platform {
namespace {

TEST(Utf8Path, NamesTheFileThatTheTextNames) {
  struct Case {
    std::string utf8;
    std::wstring wide;
  };
  const std::vector<Case> cases = {
      {"C:\\plain\\x.csv", L"C:\\plain\\x.csv"},
      {"C:\\Users\\\xd8\xa2\xd9\x86\xd8\xa7\\AppData", L"C:\\Users\\\x0622\x0646\x0627\\AppData"},
      {"D:\\\xe6\x97\xa5\xe6\x9c\xac.json", L"D:\\\x65e5\x672c.json"},
  };
  for (const auto& [utf8, wide] : cases) {
    EXPECT_EQ(utf8_path(utf8).wstring(), wide) << utf8;
    EXPECT_EQ(utf8_path(utf8).string(), utf8) << utf8;  // and back, as Tk and the settings want it
  }
  test::TempDir dir;
  const std::string name = (dir / "").string() + "\xd8\xa2.txt";
  test::write_file(utf8_path(name), "x");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / L"\x0622.txt"));
}

// Sets or clears environment variables for the length of a test, then puts them back.
class ScopedVariables {
 public:
  void set(const wchar_t* name, const std::optional<std::wstring>& value) {
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name, old, 32768);
    saved_.push_back({name, length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND
                                ? std::nullopt
                                : std::optional<std::wstring>(std::wstring(old, length))});
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedVariables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
  }

 private:
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

TEST(LocalAppDataDir, ComesFromLocalAppDataOrTheHomeFolder) {
  struct Case {
    std::optional<std::wstring> local_app_data;
    std::filesystem::path expected;
  };
  const std::wstring home = L"C:\\Users\\\x0622\x0646\x0627";  // a user name outside any ANSI code page
  const std::vector<Case> cases = {
      {L"D:\\Data\\Local \x65e5", L"D:\\Data\\Local \x65e5"},
      {L"D:\\Missing\\Folder", L"D:\\Missing\\Folder"},  // taken as it is, whether or not it exists
      {L"", home + L"\\AppData\\Local"},
      {std::nullopt, home + L"\\AppData\\Local"},
  };
  for (const auto& [local_app_data, expected] : cases) {
    ScopedVariables variables;
    variables.set(L"USERPROFILE", home);
    variables.set(L"LOCALAPPDATA", local_app_data);
    EXPECT_EQ(local_app_data_dir(), expected) << expected.string();
  }
}

TEST(LocalAppDataDir, WithoutAProfileVariableUsesTheHomeDriveAndPath) {
  ScopedVariables variables;
  variables.set(L"LOCALAPPDATA", std::nullopt);
  variables.set(L"USERPROFILE", std::nullopt);
  variables.set(L"HOMEDRIVE", L"E:");
  variables.set(L"HOMEPATH", L"\\Home\\ann");
  EXPECT_EQ(local_app_data_dir(), std::filesystem::path(L"E:\\Home\\ann\\AppData\\Local"));
}

TEST(ExecutableDir, HoldsTheRunningProgram) {
  wchar_t name[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH * 4);
  const std::filesystem::path program(std::wstring(name, length));
  EXPECT_TRUE(std::filesystem::exists(executable_dir() / program.filename()));
}

TEST(PrivateFont, AFileThatIsNoFontIsNotAdded) {
  test::TempDir dir;
  test::write_file(dir / "not-a-font.ttf", "plain text, no font tables");
  EXPECT_FALSE(register_private_font(dir / "not-a-font.ttf"));
  EXPECT_FALSE(register_private_font(dir / "missing.ttf"));
}

TEST(AppIdentity, IsTheOneTheTaskbarGroupsBy) {
  if (test_host::runs_under_wine()) GTEST_SKIP() << "Wine keeps no explicit taskbar identity to read back";
  set_app_identity("Pinemoth.Free");
  PWSTR identity = nullptr;
  ASSERT_EQ(GetCurrentProcessExplicitAppUserModelID(&identity), S_OK);
  EXPECT_EQ(std::wstring(identity), L"Pinemoth.Free");
  CoTaskMemFree(identity);
}

}  // namespace
}  // namespace pinemoth::platform
