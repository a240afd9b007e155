#include "platform/durable_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "foreign_lock.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// A failure, with the error it raised (empty when the call went through).
std::string error_of(const std::function<void()>& call, std::error_code* code = nullptr) {
  try {
    call();
    return "";
  } catch (const std::filesystem::filesystem_error& error) {
    if (code != nullptr) *code = error.code();
    return error.what();
  }
}

std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

TEST(DurableRead, GivesTheBytesAsTheyAre) {
  TempDir dir;
  const std::string bytes("{\r\n\"a\": \"\xD8\xB3\"\0}\n", 16);
  write_file(dir / "settings.json", bytes);
  EXPECT_EQ(read_file_whole(dir / "settings.json"), bytes);
  write_file(dir / "empty.json", "");
  EXPECT_EQ(read_file_whole(dir / "empty.json"), "");
  // A read leaves nothing of its lock behind.
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"empty.json", "settings.json"}));
}

// Loads that fall among saves of the same file see the old or the new content, whole, and neither
// keeps the other from working.
TEST(DurableRead, ReadsAmongReplacementsOfTheFile) {
  TempDir dir;
  const auto target = dir / "shared.json";
  // The two contents differ in letter and in length, so a mixed or shortened read equals neither.
  const std::string first(5000, 'a');
  const std::string second(9000, 'b');
  replace_file_durably(target, first);
  std::atomic<bool> writing{true};
  std::mutex failure_lock;
  std::string failure;
  auto fail = [&](const std::string& what) {
    // Both threads report here, and the first failure is kept because later ones may only follow
    // from it.
    const std::lock_guard<std::mutex> hold(failure_lock);
    if (failure.empty()) failure = what;
  };
  std::thread reader([&] {
    while (writing) {
      try {
        const std::string seen = read_file_whole(target);
        if (seen != first && seen != second) fail("a read of " + std::to_string(seen.size()) + " bytes");
      } catch (const std::exception& error) {
        // An exception that left the thread function would end the whole test program.
        fail(std::string("read: ") + error.what());
      }
    }
  });
  for (int i = 0; i < 50; ++i) {
    try {
      // The file starts with the first content and even rounds write the second, so every save
      // really changes it.
      replace_file_durably(target, i % 2 == 0 ? second : first);
    } catch (const std::exception& error) {
      fail(std::string("save: ") + error.what());
    }
  }
  // The reader loops until this is cleared, so it has to come before the join.
  writing = false;
  reader.join();
  EXPECT_EQ(failure, "");
}

TEST(DurableRead, AMissingFileOrAFolderRaisesAtOnceNamingIt) {
  TempDir dir;
  std::filesystem::create_directories(dir / "folder.json");
  for (const std::string name : {"missing.json", "folder.json"}) {
    const auto started = std::chrono::steady_clock::now();
    try {
      read_file_whole(dir / name);
      ADD_FAILURE() << name << " was read";
    } catch (const std::filesystem::filesystem_error& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
    // Bounds the time as well, so a read that keeps retrying a hopeless path fails.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << name;
  }
}

// A lock that another instance keeps (a hung save, a program stopped in a debugger) holds a save
// or a load off for a bounded time only; then it fails naming the file, and the file is as it was.
TEST(DurableLock, AWaitForAHeldLockEndsInAnErrorNamingTheFile) {
  TempDir dir;
  const auto target = dir / "free_browser.json";
  const auto lock_file = dir / ".free_browser.json.lock";
  const auto short_wait = std::chrono::milliseconds(50);
  struct Case {
    std::string holder;
    std::vector<LockedByte> bytes;
    bool read_waits;
  };
  const std::vector<Case> cases = {
      {"a write", {{0, true}, {1, true}}, true},
      {"a write waiting for readers", {{0, true}}, true},
      {"a read", {{1, false}}, false},
  };
  for (const auto& [holder, bytes, read_waits] : cases) {
    write_file(target, "old");
    const ForeignLock held(lock_file, bytes);
    std::error_code code;
    const std::string save_error = error_of([&] { replace_file_durably(target, "new", short_wait); }, &code);
    EXPECT_NE(save_error.find("free_browser.json"), std::string::npos) << holder << ": " << save_error;
    EXPECT_EQ(code, std::errc::device_or_resource_busy) << holder << ": " << save_error;
    EXPECT_EQ(read_file(target), "old") << holder;

    std::string seen;
    const std::string read_error = error_of([&] { seen = read_file_whole(target, short_wait); });
    if (read_waits) {
      EXPECT_NE(read_error.find("free_browser.json"), std::string::npos) << holder << ": " << read_error;
    } else {
      EXPECT_EQ(read_error, "") << holder;
      EXPECT_EQ(seen, "old") << holder;
    }
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"free_browser.json", ".free_browser.json.lock"})) << holder;
  }
}

// A folder or a link at the lock file's name can never be locked: it fails a save or a load at
// once, with an error of its own kind, never by waiting.
TEST(DurableLock, AFolderOrALinkAtTheLockFilesNameFailsAtOnce) {
  TempDir dir;
  const auto target = dir / "free_collectors.json";
  const auto lock_file = dir / ".free_collectors.json.lock";
  write_file(target, "old");
  write_file(dir / "elsewhere", "");
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"a folder", [&] { return std::filesystem::create_directory(lock_file); }},
      {"a link",
       [&] {
         std::error_code error;
         std::filesystem::create_symlink(dir / "elsewhere", lock_file, error);
         return !error;
       }},
  };
  for (const auto& [kind, make] : cases) {
    if (!make()) {
      std::cout << "cannot make " << kind << " here\n";
      continue;
    }
    for (const bool saving : {true, false}) {
      std::error_code code;
      const std::string error = error_of(
          [&] { saving ? replace_file_durably(target, "new") : static_cast<void>(read_file_whole(target)); }, &code);
      EXPECT_NE(error.find(".free_collectors.json.lock"), std::string::npos) << kind << ": " << error;
      EXPECT_NE(code, std::errc::device_or_resource_busy) << kind << ": " << error;
    }
    EXPECT_EQ(read_file(target), "old") << kind;
    std::filesystem::remove(lock_file);
  }
  EXPECT_EQ(read_file(dir / "elsewhere"), "");
}

}  // namespace
}  // namespace pinemoth::platform
