/*
 * Checks saving, loading and copying of files on Linux where it takes POSIX calls to set up or see
 * the result: permission bits, symbolic links, FIFOs, file times and a file size limit. Each test
 * works in its own temporary folder, calls the durable functions on real files, and then looks at
 * what is on disk. Comparing the folder's full set of names shows up a temporary or lock file left
 * behind, as both sit beside the target under dotted names. Failures are expected as
 * filesystem_error, with the old content still in place.
 */
#include "platform/durable_file.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <system_error>

#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// A set, because directory_iterator gives entries in no fixed order. Dotted names are included, so
// a leftover breaks an exact comparison.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Drops the file type and keeps the permission, set-id and sticky bits: st_mode 0100640 gives
  // 0640. As stat follows links, a link gives the mode of the file at its end.
  return info.st_mode & 07777;
}

TEST(DurableReplace, WritesTheContentAndLeavesNothingElseBeside) {
  TempDir dir;
  replace_file_durably(dir / "a.json", "first");
  EXPECT_EQ(read_file(dir / "a.json"), "first");
  // Unlike the first call, this one finds the target in place. Zero bytes must still leave a file,
  // which the names below confirm.
  replace_file_durably(dir / "a.json", "");
  EXPECT_EQ(read_file(dir / "a.json"), "");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"a.json"});
}

TEST(DurableReplace, KeepsThePermissionsOfTheReplacedFile) {
  TempDir dir;
  // 0444 has no write bit, so an ordinary user cannot open the old file for writing, yet it must
  // be replaced and stay read-only.
  for (const mode_t mode : {0600, 0640, 0444}) {
    write_file(dir / "settings.json", "old");
    ASSERT_EQ(::chmod((dir / "settings.json").c_str(), mode), 0);
    replace_file_durably(dir / "settings.json", "new");
    EXPECT_EQ(read_file(dir / "settings.json"), "new");
    EXPECT_EQ(mode_of(dir / "settings.json"), mode) << std::oct << mode;
    // Lets the next round start from a new file instead of one that carries this round's mode.
    fs::remove(dir / "settings.json");
  }
}

// Renaming a new file over the link's own name would turn the link into a regular file and leave
// the real one old, so both the links and their end are checked.
TEST(DurableReplace, WritesThroughLinksAndKeepsThem) {
  TempDir dir;
  fs::create_directories(dir / "real");
  write_file(dir / "real" / "settings.json", "old");
  ASSERT_EQ(::chmod((dir / "real" / "settings.json").c_str(), 0600), 0);
  // A relative link to an absolute one: the chain is followed to its end.
  fs::create_symlink(dir / "real" / "settings.json", dir / "absolute.json");
  // The system resolves a relative link from the folder that holds it, not from the working
  // directory.
  fs::create_symlink("absolute.json", dir / "relative.json");
  fs::create_symlink("real/missing.json", dir / "dangling.json");

  replace_file_durably(dir / "relative.json", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "relative.json"));
  EXPECT_TRUE(fs::is_symlink(dir / "absolute.json"));
  EXPECT_EQ(read_file(dir / "real" / "settings.json"), "new");
  EXPECT_EQ(mode_of(dir / "real" / "settings.json"), 0600);

  // The link's end does not exist yet, so there is no old file to take permissions from: the save
  // creates it there.
  replace_file_durably(dir / "dangling.json", "created");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
  EXPECT_EQ(read_file(dir / "real" / "missing.json"), "created");
  EXPECT_EQ(names_in(dir / "real"), (std::set<std::string>{"settings.json", "missing.json"}));
}

// The two links point at each other, so following them one by one would not reach a file without a
// bound.
TEST(DurableReplace, LinkLoopsRaiseInsteadOfSpinning) {
  TempDir dir;
  fs::create_symlink("b.json", dir / "a.json");
  fs::create_symlink("a.json", dir / "b.json");
  EXPECT_THROW(replace_file_durably(dir / "a.json", "x"), fs::filesystem_error);
}

TEST(DurableReplace, LeftoversOfAKilledSaveNeitherBlockNorStay) {
  TempDir dir;
  write_file(dir / "a.json", "old");
  // What a save killed between creating its temporary file and renaming it leaves behind, and the
  // lock file of a save killed while it held the lock.
  write_file(dir / ".a.json.tmp-0123456789abcdef", "half wri");
  // The file by itself locks nothing, as the system drops a process's lock when it dies. The save
  // must go ahead and clear it away.
  write_file(dir / ".a.json.lock", "");
  // Files of other names are none of its business.
  write_file(dir / ".a.json.tmp-keep", "user's");
  write_file(dir / ".b.json.tmp-0123456789abcdef", "another file's");

  replace_file_durably(dir / "a.json", "new");
  EXPECT_EQ(read_file(dir / "a.json"), "new");
  // Shows how narrow the clean-up is: `.a.json.tmp-` with 16 hex digits is gone, the same prefix
  // with `keep` stays, and so does the file made for b.json.
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"a.json", ".a.json.tmp-keep", ".b.json.tmp-0123456789abcdef"}));
}

TEST(DurableReplace, AWriteThatFailsKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  write_file(dir / "a.json", "old content");
  {
    // The new content has 21 bytes against a limit of 4, so the write fails partway. The block
    // ends the limit before the checks.
    test::FileSizeLimit full_disk(4);
    EXPECT_THROW(replace_file_durably(dir / "a.json", "new content, too long"), fs::filesystem_error);
  }
  EXPECT_EQ(read_file(dir / "a.json"), "old content");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"a.json"});
}

TEST(DurableReplace, ErrorsNameTheFile) {
  TempDir dir;
  const fs::path missing = dir / "no_such_folder" / "a.json";
  try {
    replace_file_durably(missing, "x");
    FAIL() << "no error";
  } catch (const fs::filesystem_error& error) {
    EXPECT_NE(std::string(error.what()).find("no_such_folder"), std::string::npos) << error.what();
  }
}

// A FIFO at the lock file's name would block an open of it until a writer came: it fails a save or
// a load at once instead, with an error of its own kind.
TEST(DurableLock, AFifoAtTheLockFilesNameFailsAtOnce) {
  TempDir dir;
  const auto target = dir / "free_collectors.json";
  write_file(target, "old");
  ASSERT_EQ(::mkfifo((dir / ".free_collectors.json.lock").c_str(), 0600), 0);
  for (const bool saving : {true, false}) {
    try {
      // The cast gives both branches the type void, which the conditional needs.
      saving ? replace_file_durably(target, "new") : static_cast<void>(read_file_whole(target));
      ADD_FAILURE() << "went through a FIFO";
    } catch (const fs::filesystem_error& error) {
      EXPECT_NE(std::string(error.what()).find(".free_collectors.json.lock"), std::string::npos) << error.what();
      // Busy is the code of a wait that ran out, so any other code shows the failure did not come
      // from waiting.
      EXPECT_NE(error.code(), std::errc::device_or_resource_busy) << error.what();
    }
  }
  EXPECT_EQ(read_file(target), "old");
}

TEST(DurableCopy, CopiesContentPermissionsAndTimesAndNeverReplaces) {
  TempDir dir;
  write_file(dir / "default.json", "{\"a\": 1}");
  ASSERT_EQ(::chmod((dir / "default.json").c_str(), 0640), 0);
  // Access time first, then modification time. They differ so that a swap would show.
  const timespec times[2] = {{1'000'000'000, 0}, {1'100'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "default.json").c_str(), times, 0), 0);

  EXPECT_TRUE(copy_file_durably(dir / "default.json", dir / "copy.json"));
  // Taken before the copy's content is read, because reading may move its access time.
  struct stat copied {};
  ASSERT_EQ(::stat((dir / "copy.json").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_atim.tv_sec, 1'000'000'000);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1'100'000'000);
  EXPECT_EQ(copied.st_mode & 07777, 0640u);
  EXPECT_EQ(read_file(dir / "copy.json"), "{\"a\": 1}");

  // Whatever is already there stays as it is: a file, a folder, a link that leads nowhere.
  write_file(dir / "own.json", "mine");
  fs::create_directories(dir / "folder.json");
  // fs::exists follows links and would call this name free, so the copy has to count the link
  // itself as taken.
  fs::create_symlink("nowhere.json", dir / "link.json");
  for (const char* taken : {"own.json", "folder.json", "link.json"}) {
    EXPECT_FALSE(copy_file_durably(dir / "default.json", dir / taken)) << taken;
  }
  EXPECT_EQ(read_file(dir / "own.json"), "mine");
  EXPECT_TRUE(fs::is_directory(dir / "folder.json"));
  EXPECT_FALSE(fs::exists(dir / "nowhere.json"));
}

TEST(DurableCopy, ACopyCutShortLeavesNoFileAndTheNextOneCopies) {
  TempDir dir;
  write_file(dir / "source" , std::string(10000, 'x'));
  fs::create_directories(dir / "user");
  {
    test::FileSizeLimit full_disk(100);
    EXPECT_THROW(copy_file_durably(dir / "source", dir / "user" / "copy.json"), fs::filesystem_error);
  }
  EXPECT_TRUE(fs::is_empty(dir / "user"));
  // True means the name was free: a partial file from the failed try would have given false.
  EXPECT_TRUE(copy_file_durably(dir / "source", dir / "user" / "copy.json"));
  EXPECT_EQ(read_file(dir / "user" / "copy.json"), std::string(10000, 'x'));
}

TEST(DurableCopy, AMissingSourceRaisesNamingIt) {
  TempDir dir;
  try {
    copy_file_durably(dir / "absent.json", dir / "copy.json");
    FAIL() << "no error";
  } catch (const fs::filesystem_error& error) {
    // Only the source path holds this name, so a message about the destination would not pass.
    EXPECT_NE(std::string(error.what()).find("absent.json"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(fs::exists(dir / "copy.json"));
}

}  // namespace
}  // namespace pinemoth::platform
