/*
 * Checks saving and copying of files on Windows, where attributes, access lists, owners and the
 * sharing modes of open handles decide whether a file can be replaced and what it keeps. The
 * security helpers turn descriptors into text and back, so a test can set a known state, save, and
 * compare the text before and after. The two waiting tests run the save in a second thread while
 * the main thread holds a lock or an open handle, look at it after 300 ms, then let go and join.
 * Most tests end by comparing the folder's names, which reveals leftover temporary and lock files.
 */
#include "platform/durable_file.hpp"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// A set, since the order of directory entries is not fixed. The names used here are ASCII, so
// their conversion to narrow strings loses nothing.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

TEST(DurableReplace, WritesTheContentAndLeavesNothingElseBeside) {
  TempDir dir;
  const auto target = dir / "free_browser.json";
  // A text-mode write would put another \r before the \n and make five bytes of these four.
  replace_file_durably(target, "{\r\n}");
  EXPECT_EQ(read_file(target), "{\r\n}");
  replace_file_durably(target, "second");
  EXPECT_EQ(read_file(target), "second");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"free_browser.json"});
}

TEST(DurableReplace, LeftoversOfAKilledSaveNeitherBlockNorStay) {
  TempDir dir;
  const auto target = dir / "ui_settings.json";
  write_file(dir / ".ui_settings.json.tmp-0123456789abcdef", "half");
  write_file(dir / ".ui_settings.json.lock", "");  // a lock file whose writer was killed
  // The ending matches that of a leftover, but the name belongs to another target, so the save
  // must not touch it.
  write_file(dir / ".other.json.tmp-0123456789abcdef", "not ours");
  replace_file_durably(target, "whole");
  EXPECT_EQ(read_file(target), "whole");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{".other.json.tmp-0123456789abcdef", "ui_settings.json"}));
}

TEST(DurableReplace, KeepsTheAttributesOfTheReplacedFile) {
  TempDir dir;
  struct Case {
    std::string name;
    DWORD attributes;
  };
  // Each case sets a single attribute, so one that is lost or wrongly added can be told by the
  // file's name.
  for (const auto& [name, attributes] : std::vector<Case>{{"read-only.json", FILE_ATTRIBUTE_READONLY},
                                                          {"hidden.json", FILE_ATTRIBUTE_HIDDEN},
                                                          {"plain.json", FILE_ATTRIBUTE_ARCHIVE}}) {
    const auto target = dir / name;
    write_file(target, "old");
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
    replace_file_durably(target, "new");
    EXPECT_EQ(read_file(target), "new") << name;
    // The archive bit is left out of both sides, because Windows sets it by itself on files that
    // are written. For plain.json the expected value is therefore 0: neither read-only nor hidden.
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), attributes & ~FILE_ATTRIBUTE_ARCHIVE) << name;
    // Windows refuses a plain delete of a read-only file, so the attribute is taken off once it
    // has been checked.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"hidden.json", "plain.json", "read-only.json"}));
}

// The security descriptor parts `what` of `path` in their text form; empty when they cannot be read.
std::wstring security_text(const std::filesystem::path& path, SECURITY_INFORMATION what) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr, &descriptor) !=
      ERROR_SUCCESS) {
    return L"";
  }
  wchar_t* text = nullptr;
  std::wstring result;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, what, &text, nullptr)) {
    result = text;
    // The text is an allocation of its own, apart from the descriptor, and is freed once `result`
    // holds a copy.
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

// Sets the parts `what` of `path` from their text form. False means that the text could not be
// parsed or that Windows refused the change; the owner test relies on the latter to find out what
// this process may do.
bool set_security(const std::filesystem::path& path, const std::wstring& text, SECURITY_INFORMATION what) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL access_list = nullptr;
  PSID owner = nullptr;
  // Both calls return pointers into `descriptor`, so it must live until the security has been set.
  // A part that the text lacks stays null and is ignored as long as `what` does not name it:
  // `O:BA` has no access list and is used with the owner flag alone.
  GetSecurityDescriptorDacl(descriptor, &present, &access_list, &defaulted);
  GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
  const DWORD error = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, what, owner, nullptr,
                                            access_list, nullptr);
  LocalFree(descriptor);
  return error == ERROR_SUCCESS;
}

// The SID of the user running the test in text form, or an empty string if a call fails.
std::wstring own_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  // TokenUser writes a TOKEN_USER followed by the SID it points to, so the pointer is good only
  // while the buffer lives. On 64-bit that takes at most 16 + 68 = 84 bytes, well within 256.
  std::vector<char> buffer(256);
  DWORD size = 0;
  std::wstring result;
  if (GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size)) {
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      result = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return result;
}

// A settings file that the user opened to everyone, or closed to everyone else, keeps that access
// list when it is saved, and its owner where this process may give it. (Wine keeps of a list only
// what Unix permission bits can hold, and no owner: there the first list tells a kept list from a
// new file's.)
TEST(DurableReplace, KeepsTheOwnerAndAccessListOfTheReplacedFile) {
  TempDir dir;
  const auto target = dir / "free_collectors.json";
  const std::wstring user = own_user_sid();
  ASSERT_FALSE(user.empty());
  // `D:P` begins an access list that inherits nothing from the folder, and `(A;;FA;;;x)` allows x
  // full access. WD stands for everyone, so the first list is open to all and the second to this
  // user alone.
  for (const std::wstring& list : {L"D:P(A;;FA;;;" + user + L")(A;;FA;;;WD)", L"D:P(A;;FA;;;" + user + L")"}) {
    write_file(target, "old");
    ASSERT_TRUE(set_security(target, list, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION));
    // Read back from the file instead of using `list`, because Windows may write the same list in
    // other words, such as a short alias for a SID.
    const std::wstring before = security_text(target, DACL_SECURITY_INFORMATION);
    ASSERT_FALSE(before.empty());
    replace_file_durably(target, "new");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(security_text(target, DACL_SECURITY_INFORMATION), before);
  }
  // The owner: given to the administrators, where this process may (as an administrator may).
  if (set_security(target, L"O:BA", OWNER_SECURITY_INFORMATION)) {
    const std::wstring before = security_text(target, OWNER_SECURITY_INFORMATION);
    replace_file_durably(target, "newer");
    EXPECT_EQ(security_text(target, OWNER_SECURITY_INFORMATION), before);
  } else {
    std::cout << "cannot give a file to the administrators here\n";
  }
  EXPECT_EQ(names_in(dir), std::set<std::string>{"free_collectors.json"});
}

// Another instance holds the lock of the file: a write waits for it, then goes through.
TEST(DurableReplace, WaitsForTheLockThatAnotherWriterHolds) {
  TempDir dir;
  const auto target = dir / "shared.json";
  write_file(target, "old");
  // Sharing reads, writes and deletion lets the save open and remove this same file, so only the
  // byte lock below holds it off.
  const HANDLE held = CreateFileW((dir / ".shared.json.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  OVERLAPPED whole{};
  // Locks one byte at offset 0, which the zeroed OVERLAPPED gives. A save needs that byte, so this
  // is enough to stop it.
  ASSERT_TRUE(LockFileEx(held, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole));
  std::atomic<bool> written{false};
  std::thread writer([&] {
    replace_file_durably(target, "new");
    written = true;
  });
  // Gives the writer time to reach the lock. A thread that starts late cannot make the next two
  // checks fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(written);
  EXPECT_EQ(read_file(target), "old");
  // The lock must go before the join, or the main thread would wait for a writer that is itself
  // waiting for the lock.
  UnlockFileEx(held, 0, 1, 0, &whole);
  CloseHandle(held);
  writer.join();
  EXPECT_EQ(read_file(target), "new");
  // The lock file is gone too, although this test created it: the save removes it when done.
  EXPECT_EQ(names_in(dir), std::set<std::string>{"shared.json"});
}

// A reader opens the target as the C runtime does, without leave to delete it, which keeps
// Windows from replacing it: the write waits for a short hold, and fails whole on one that lasts.
TEST(DurableReplace, WaitsForAReaderThatHoldsTheTargetOpen) {
  TempDir dir;
  const auto target = dir / "shared.json";
  write_file(target, "old");
  {
    std::ifstream reader(target, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    std::atomic<bool> written{false};
    std::string failure;
    // An exception that left the thread's function would end the whole program, so its text is
    // kept and read after the join.
    std::thread writer([&] {
      try {
        replace_file_durably(target, "new");
      } catch (const std::exception& error) {
        failure = error.what();
      }
      written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(written);
    // Closed before the join, since the writer cannot replace the file until this handle is gone.
    reader.close();
    writer.join();
    EXPECT_EQ(failure, "");
  }
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"shared.json"});

  // Leaves out FILE_SHARE_DELETE, as the stream above does. The handle stays open through the
  // whole call on this same thread, so the save can end only by giving up.
  const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    replace_file_durably(target, "newer");
    ADD_FAILURE() << "replaced a file that stayed open";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_NE(std::string(error.what()).find("shared.json"), std::string::npos) << error.what();
  }
  CloseHandle(held);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"shared.json"});
}

TEST(DurableReplace, ErrorsNameTheFile) {
  TempDir dir;
  const auto target = dir / "no-such-folder" / "x.json";
  try {
    replace_file_durably(target, "x");
    // Records the failure without throwing, so the handler below does not take it for the expected
    // error.
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_NE(std::string(error.what()).find("no-such-folder"), std::string::npos) << error.what();
  }
}

TEST(DurableCopy, CopiesContentAndTimesAndNeverReplaces) {
  TempDir dir;
  const auto source = dir / "default.json";
  const auto destination = dir / "copy.json";
  write_file(source, "defaults");
  // Three days back, so that a copy stamped with its time of creation cannot match.
  const auto old_time = std::filesystem::last_write_time(source) - std::chrono::hours(24 * 3);
  std::filesystem::last_write_time(source, old_time);
  EXPECT_TRUE(copy_file_durably(source, destination));
  EXPECT_EQ(read_file(destination), "defaults");
  EXPECT_EQ(std::filesystem::last_write_time(destination), old_time);
  // With different content in the source, a second copy that replaced the first would show.
  write_file(source, "changed");
  EXPECT_FALSE(copy_file_durably(source, destination));
  EXPECT_EQ(read_file(destination), "defaults");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"copy.json", "default.json"}));
  // A missing source raises, while false is the answer for a destination that is already there.
  EXPECT_THROW(copy_file_durably(dir / "missing.json", dir / "other.json"), std::filesystem::filesystem_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.json"));
}

}  // namespace
}  // namespace pinemoth::platform
