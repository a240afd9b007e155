/*
 * Covers whole-file reading on every platform: exact bytes, reads that overlap with saves, and
 * quick failure when there is no file to read. The overlap test runs a reader thread against fifty
 * replacements and gathers the first error from either side for one check after the join.
 */
#include "platform/durable_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

using test::TempDir;
using test::write_file;

TEST(DurableRead, GivesTheBytesAsTheyAre) {
  TempDir dir;
  // The explicit length keeps the NUL in the middle, where a plain literal would be cut. Together
  // with CR LF and non-ASCII bytes it would expose any text conversion.
  const std::string bytes("{\r\n\"a\": \"\xD8\xB3\"\0}\n", 16);
  write_file(dir / "settings.json", bytes);
  EXPECT_EQ(read_file_whole(dir / "settings.json"), bytes);
  write_file(dir / "empty.json", "");
  EXPECT_EQ(read_file_whole(dir / "empty.json"), "");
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

}  // namespace
}  // namespace pinemoth::platform
