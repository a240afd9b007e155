// The settings store cases that need Linux itself: file modes and access times set and read through
// POSIX calls, and second instances of the program made by fork and killed by signal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <set>

#include "common/json_form.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/config_store_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::free_core {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using testing_support::ConfigStoreTest;
using testing_support::names_in;

TEST_F(ConfigStoreTest, SeedsMissingDefaultsWithTheirModeAndBothTimes) {
  const fs::path source = root / "config" / "free_browser.json";
  test::write_file(source, "{\"debug_port\": 9600}");
  ::chmod(source.c_str(), 0640);
  const timespec times[2] = {{1500000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  user_store();
  // Times first: reading the copy may move its access time.
  struct stat info {};
  ASSERT_EQ(::stat((user_config / "free_browser.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(info.st_atim.tv_sec, 1500000000);
}

// A second instance of the program: saves `data` over and over until it is killed.
[[noreturn]] void save_until_killed(const fs::path& root, const fs::path& user, const Json& data) {
  try {
    FreeConfigStore store(root, user);
    for (;;) store.save(COLLECTORS_FILE, data);
  } catch (...) {
    ::_exit(3);
  }
}

TEST_F(ConfigStoreTest, InstancesSavingOneFileNeverMixAndAKillMidSaveBreaksNoLaterStart) {
  auto store = user_store();
  const Json first{{"collectors", Json::array({Json{{"name", std::string(40000, 'a')}}})}};
  const Json second{{"collectors", Json::array({Json{{"name", std::string(90000, 'b')}}})}};
  const std::set<std::string> whole_files{common::to_file_text(first), common::to_file_text(second)};
  store.save(COLLECTORS_FILE, first);
  for (int round = 0; round < 5; ++round) {
    pid_t writers[2];
    for (int i = 0; i < 2; ++i) {
      writers[i] = ::fork();
      ASSERT_GE(writers[i], 0);
      if (writers[i] == 0) save_until_killed(root, user, i == 0 ? first : second);
    }
    // Reads go on until both writers were seen at work, so that they fall among their saves.
    int broken_reads = 0;
    std::set<std::string> seen;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int read = 0; read < 200 || (seen.size() < 2 && std::chrono::steady_clock::now() < give_up); ++read) {
      const std::string text = read_file(user_config / COLLECTORS_FILE);
      if (whole_files.count(text)) seen.insert(text);
      else ++broken_reads;
    }
    EXPECT_EQ(seen.size(), 2u) << "round " << round;
    for (const pid_t writer : writers) {
      ::kill(writer, SIGKILL);
      int status = 0;
      ::waitpid(writer, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status)) << "a writer stopped by itself, status " << status;
    }
    EXPECT_EQ(broken_reads, 0) << "round " << round;

    // The next start reads a whole file, and its first save clears what the killed ones left.
    FreeConfigStore next(root, user);
    EXPECT_TRUE(next.collectors() == first["collectors"] || next.collectors() == second["collectors"]);
    next.save(COLLECTORS_FILE, first);
    EXPECT_EQ(names_in(user_config), std::set<std::string>{COLLECTORS_FILE}) << "round " << round;
  }
}

}  // namespace
}  // namespace pinemoth::free_core
