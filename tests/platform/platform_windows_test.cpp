#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop_integration.hpp"
#include "platform/process.hpp"
#include "platform/user_dirs.hpp"
#include "platform/utf8_path.hpp"
#include "platform/web_browser.hpp"
#include "platform/wide_text.hpp"
#include "support/environment.hpp"
#include "support/temp_dir.hpp"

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
  // Joining with an empty name leaves a separator at the end, so the file name can be appended as
  // plain UTF-8 bytes.
  const std::string name = (dir / "").string() + "\xd8\xa2.txt";
  test::write_file(utf8_path(name), "x");
  // Looks the file up by its wide name, which does not go through the conversion under test.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / L"\x0622.txt"));
}

// Sets or clears environment variables for the length of a test, then puts them back.
class ScopedVariables {
 public:
  void set(const wchar_t* name, const std::optional<std::wstring>& value) {
    // 32768 characters is the most a variable can take, its closing NUL included, so the old value
    // fits.
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name, old, 32768);
    // A length of 0 fits an empty variable as well as an absent one, so the error code tells them
    // apart. Absent is kept as nullopt, so that restoring removes the variable instead of leaving
    // it empty.
    saved_.push_back({name, length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND
                                ? std::nullopt
                                : std::optional<std::wstring>(std::wstring(old, length))});
    // A null value removes the variable.
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  // Restores in reverse order, so a variable that was set twice ends with the value it had before
  // the first change.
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
    // Created anew in each round, so every case starts from the real environment.
    ScopedVariables variables;
    // Set in all cases, so the first two also prove that LOCALAPPDATA wins over the profile
    // folder. An empty LOCALAPPDATA counts as absent.
    variables.set(L"USERPROFILE", home);
    variables.set(L"LOCALAPPDATA", local_app_data);
    EXPECT_EQ(local_app_data_dir(), expected) << expected.string();
  }
}

// With no profile variable the home folder is the drive joined to the path, E: and \Home\ann, and
// the usual subfolders are appended to it.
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
  // Built with the returned length and used only for its file name, which must exist in the folder
  // under test.
  const std::filesystem::path program(std::wstring(name, length));
  EXPECT_TRUE(std::filesystem::exists(executable_dir() / program.filename()));
}

// Both a file with the wrong content and a missing one are reported as false, not raised.
TEST(PrivateFont, AFileThatIsNoFontIsNotAdded) {
  test::TempDir dir;
  test::write_file(dir / "not-a-font.ttf", "plain text, no font tables");
  EXPECT_FALSE(register_private_font(dir / "not-a-font.ttf"));
  EXPECT_FALSE(register_private_font(dir / "missing.ttf"));
}

// A font file of the system's own folder, or none.
std::optional<std::filesystem::path> some_system_font() {
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(windows) / "Fonts", error)) {
    const auto extension = entry.path().extension().wstring();
    if (extension == L".ttf" || extension == L".TTF") return entry.path();
  }
  return std::nullopt;
}

// A top-level window whose thread takes no messages until it is released (or a minute has
// passed), as a hung program's window would; SendMessage to it waits that long.
class HungWindow {
 public:
  HungWindow() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this] {
      const HWND window = CreateWindowExW(0, L"STATIC", L"hung", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                          GetModuleHandleW(nullptr), nullptr);
      SetEvent(ready_);
      released_in_time_ = WaitForSingleObject(release_, 60000) == WAIT_OBJECT_0;
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      if (window != nullptr) DestroyWindow(window);
    });
    WaitForSingleObject(ready_, INFINITE);
  }
  // Whether it was released before it began to take its messages again.
  bool release() {
    SetEvent(release_);
    thread_.join();
    return released_in_time_;
  }
  ~HungWindow() {
    if (thread_.joinable()) release();
    CloseHandle(release_);
    CloseHandle(ready_);
  }

 private:
  HANDLE release_;
  HANDLE ready_;
  bool released_in_time_ = false;
  std::thread thread_;
};

TEST(PrivateFont, RegistersWithoutWaitingOnAHungWindow) {
  const auto font = some_system_font();
  if (!font) GTEST_SKIP() << "no font file in the system's Fonts folder";
  HungWindow hung;
  EXPECT_TRUE(register_private_font(*font));
  EXPECT_TRUE(hung.release()) << "registering the font waited for the hung window";
}

// For the length of a test, this process sees an empty HKEY_CLASSES_ROOT: no kind of file or
// address has a program to open it.
class ScopedEmptyClasses {
 public:
  ScopedEmptyClasses() {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes_, nullptr) !=
            ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_) != ERROR_SUCCESS) {
      throw std::runtime_error("cannot stand in for the registry's classes");
    }
  }
  ~ScopedEmptyClasses() {
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(classes_);
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
  }

 private:
  static constexpr const wchar_t* key = L"Software\\PinemothTests\\NoClasses";
  HKEY classes_ = nullptr;
};

// No program is set for web addresses: the shell cannot hand the address over, and that is raised
// as on Linux, where the caller shows it, not dropped.
TEST(OpenInDefaultBrowser, AnAddressTheShellCannotHandOverRaises) {
  const ScopedEmptyClasses no_classes;
  try {
    open_in_default_browser("https://x.test/reel/a/");
    ADD_FAILURE() << "the opening was reported as done";
  } catch (const ProcessError& error) {
    EXPECT_NE(std::string(error.what()).find("https://x.test/reel/a/"), std::string::npos) << error.what();
  }
}

TEST(AppIdentity, IsTheOneTheTaskbarGroupsBy) {
  if (test::under_wine()) GTEST_SKIP() << "Wine keeps no explicit taskbar identity to read back";
  set_app_identity("Pinemoth.Free");
  PWSTR identity = nullptr;
  ASSERT_EQ(GetCurrentProcessExplicitAppUserModelID(&identity), S_OK);
  EXPECT_EQ(std::wstring(identity), L"Pinemoth.Free");
  CoTaskMemFree(identity);
}

}  // namespace
}  // namespace pinemoth::platform
