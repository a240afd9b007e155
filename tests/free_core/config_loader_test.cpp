/*
 * Exercises the store that keeps settings as JSON files in a folder, against real files on disk.
 * Building a store creates its folder and, when a per-user folder is given, copies missing
 * defaults into it from config under the root. After that load and the named readers go to the
 * file on each call, and save replaces a whole file. The browser reader can also write, when it
 * repairs a stored port. Cases that need a write to fail halfway limit the size of files and are
 * skipped where the platform has no such limit.
 */
#include "free_core/config_loader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "common/json_form.hpp"
#include "free_core/config_store_fixture.hpp"
#include "support/file_size_limit.hpp"
#include "support/line_endings.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::free_core {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::with_platform_line_endings;
using test::write_file;
using testing_support::ConfigStoreTest;
using testing_support::names_in;

// A file time `days` ago, in whole seconds, which every file system keeps exactly.
fs::file_time_type long_ago(int days) {
  return std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) - std::chrono::hours(24 * days);
}

TEST_F(ConfigStoreTest, WithoutUserFolderWorksInTheDefaultsFolderAndCreatesIt) {
  // Takes the folder away first, so that its presence afterwards is the constructor's doing.
  fs::remove_all(root / "config");
  FreeConfigStore store(root);
  EXPECT_EQ(store.config_dir(), root / "config");
  EXPECT_TRUE(fs::is_directory(root / "config"));
  store.save("free_validation.json", Json{{"max_reel_age_hours", 200}});
  EXPECT_EQ(store.load("free_validation.json"), (Json{{"max_reel_age_hours", 200}}));
  EXPECT_TRUE(fs::exists(root / "config" / "free_validation.json"));

  // An empty per-user path counts as none.
  FreeConfigStore same(root, fs::path());
  EXPECT_EQ(same.config_dir(), root / "config");
}

TEST_F(ConfigStoreTest, PerUserFolderWithoutADefaultsFolderIsCreatedEmpty) {
  fs::remove_all(root / "config");
  auto store = user_store();
  EXPECT_TRUE(fs::is_directory(user_config));
  EXPECT_TRUE(fs::is_empty(user_config));
  EXPECT_FALSE(fs::exists(root / "config"));
  // With no file in either folder the reader answers with its built-in value.
  EXPECT_EQ(store.validation(), (Json{{"max_reel_age_hours", 168}}));
}

TEST_F(ConfigStoreTest, SeedsMissingDefaultsWithContentModificationTimeAndReadOnlyFlag) {
  const fs::path source = root / "config" / "free_browser.json";
  write_file(source, "{\"debug_port\": 9600}");
  const auto modified = long_ago(900);
  // Has to follow the write, which sets the time to now. A date 900 days back cannot be matched by
  // a copy that merely got the current time.
  fs::last_write_time(source, modified);
  write_file(root / "config" / "free_validation.json", "{}");
  // Removed after the content is written, since a file without write permission could refuse it.
  fs::permissions(root / "config" / "free_validation.json",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  // Seeding takes JSON files directly inside the folder: this one has another extension, and the
  // next sits one level down.
  write_file(root / "config" / "notes.txt", "not settings");
  write_file(root / "config" / "nested" / "inner.json", "{}");

  const auto store = user_store();
  EXPECT_EQ(store.config_dir(), user_config);
  const fs::path copied = user_config / "free_browser.json";
  EXPECT_EQ(fs::last_write_time(copied), modified);
  EXPECT_EQ(read_file(copied), "{\"debug_port\": 9600}");
  const auto read_only = fs::status(user_config / "free_validation.json").permissions();
  EXPECT_EQ(read_only, fs::status(root / "config" / "free_validation.json").permissions());
  // The equality above would also hold if removing the write permission had had no effect; this
  // shows that the bit is really off.
  EXPECT_EQ(read_only & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(fs::exists(user_config / "notes.txt"));
  EXPECT_FALSE(fs::exists(user_config / "nested"));
  EXPECT_FALSE(fs::exists(user_config / "inner.json"));
  // Windows removes no read-only file, the test's folder included.
  for (const fs::path& file : {root / "config" / "free_validation.json", user_config / "free_validation.json"})
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ConfigStoreTest, SeedingNeverOverwritesAndRestoresDeletedFiles) {
  write_file(root / "config" / "free_collectors.json", "{\"collectors\": []}");
  write_file(root / "config" / "free_validation.json", "{\"max_reel_age_hours\": 168}");
  // An empty file is no valid JSON, yet it counts as present. Seeding goes by existence, not
  // content, so the user's file is left alone even when it cannot be read.
  write_file(user_config / "free_collectors.json", "");
  const auto modified = long_ago(9000);
  fs::last_write_time(user_config / "free_collectors.json", modified);

  // Called for what building the store does to the folder; each such call stands for one start of
  // the program.
  user_store();
  EXPECT_EQ(read_file(user_config / "free_collectors.json"), "");
  EXPECT_EQ(fs::last_write_time(user_config / "free_collectors.json"), modified);

  // Deleting a file is how a user gets the default back: the next start finds it missing and
  // copies it again.
  fs::remove(user_config / "free_validation.json");
  user_store();
  EXPECT_EQ(read_file(user_config / "free_validation.json"), "{\"max_reel_age_hours\": 168}");
}

TEST_F(ConfigStoreTest, ASeedingCutShortByAFullDiskLeavesNoFileAndTheNextStartCopiesAgain) {
  if (!test::file_size_can_be_limited) GTEST_SKIP() << "this platform cannot limit the size of the files a process writes";
  write_file(root / "config" / "free_validation.json", "{\"max_reel_age_hours\": 168}");
  {
    // Four bytes are fewer than the 27 of the default file, so the copy fails partway. The block
    // ends the limit before the next start, which has to succeed.
    test::FileSizeLimit full_disk(4);
    EXPECT_THROW(user_store(), fs::filesystem_error);
  }
  // A partial copy left here would count as present at the next start, and the default would not
  // be copied again.
  EXPECT_TRUE(fs::is_empty(user_config));
  EXPECT_EQ(user_store().validation(), (Json{{"max_reel_age_hours", 168}}));
}

TEST_F(ConfigStoreTest, ShippedDefaultsLoadAsTheBuiltInOnes) {
  // The build copies config/ beside the test programs, which run in that folder.
  FreeConfigStore store(fs::current_path(), user);
  EXPECT_EQ(store.collectors(), Json::array());
  EXPECT_EQ(store.browser(), (Json{{"name", "Pinemoth Free Chrome"}, {"debug_port", 9522},
                                   {"profile_path", "chrome_profile/Chrome_Free"}}));
  EXPECT_EQ(store.validation(), (Json{{"max_reel_age_hours", 168}}));
}

TEST_F(ConfigStoreTest, LoadReturnsTheDefaultForMissingFilesAndAnyJsonValueOtherwise) {
  auto store = user_store();
  const Json fallback{{"given", true}};
  EXPECT_EQ(store.load("absent.json", fallback), fallback);
  EXPECT_TRUE(store.load("absent.json").is_null());

  // The given default is for a missing file. A file holding null is a stored value, so null comes
  // back and not the fallback.
  for (const char* text : {"[]", "\"text\"", "12", "true", "null", "{\"a\": [1, {}]}"}) {
    write_file(user_config / "value.json", text);
    EXPECT_EQ(store.load("value.json", fallback), Json::parse(text)) << text;
  }
}

TEST_F(ConfigStoreTest, UnreadableFilesRaiseNamingTheFileAndStayAsTheyWere) {
  struct Bad {
    const char* label;
    std::string content;
  };
  const Bad cases[] = {
      {"malformed", "{\"collectors\": ["},
      {"byte_order_mark", "\xEF\xBB\xBF{\"collectors\": []}"},
      {"not_utf8", "{\"name\": \"\xFF\xFE\"}"},
      {"empty", ""},
      {"trailing_text", "{} {}"},
      // Valid JSON, but too deep to take in: reading it must be refused, not crash.
      {"nested_60000_deep", std::string(60000, '[') + std::string(60000, ']')},
  };
  auto store = user_store();
  for (const auto& bad : cases) {
    for (const char* file : {"free_collectors.json", "free_browser.json", "free_validation.json"}) {
      write_file(user_config / file, bad.content);
      try {
        // Each file is read through its own reader, to show that none of them hides a broken file
        // behind its default values.
        if (std::string(file) == "free_collectors.json") store.collectors();
        else if (std::string(file) == "free_browser.json") store.browser();
        else store.validation();
        // Reached when nothing was thrown. An exception of another type is not caught below and
        // fails the test as well.
        ADD_FAILURE() << bad.label << " " << file << " did not raise";
      } catch (const common::JsonFileError& error) {
        EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
      }
      // Reading must not replace or empty the broken file, so that its content can still be
      // repaired by hand.
      EXPECT_EQ(read_file(user_config / file), bad.content) << bad.label << " " << file;
      for (const auto& name : names_in(user_config)) EXPECT_NE(name.front(), '.') << bad.label << ": " << name;
    }
  }
}

TEST_F(ConfigStoreTest, FolderInPlaceOfTheFileRaises) {
  auto store = user_store();
  // The path exists but is no file. Treating it as missing would return the default and hide the
  // problem.
  fs::create_directories(user_config / "free_browser.json");
  EXPECT_THROW(store.load("free_browser.json"), common::JsonFileError);
  EXPECT_THROW(store.browser(), common::JsonFileError);
}

TEST_F(ConfigStoreTest, SaveWritesTheFileFormAndLeavesNoTemporaryFile) {
  auto store = user_store();
  store.save("free_collectors.json", Json{{"collectors", Json::array()}});
  // The file form indents by two spaces, keeps an empty list on one line and has no line break at
  // the end.
  EXPECT_EQ(read_file(user_config / "free_collectors.json"), with_platform_line_endings("{\n  \"collectors\": []\n}"));
  EXPECT_EQ(names_in(user_config), std::set<std::string>{"free_collectors.json"});

  // "zeta" before "alpha" shows that keys keep the order they were given in. The Persian text must
  // be stored as UTF-8, not as escapes, while quotes and backslashes are escaped.
  const Json data{{"zeta", "\u0633\u0644\u0627\u0645 \"q\" \\"}, {"alpha", Json::object()}, {"list", {1, 2.5, nullptr}}};
  store.save("free_browser.json", data);
  EXPECT_EQ(read_file(user_config / "free_browser.json"),
            with_platform_line_endings("{\n  \"zeta\": \"\u0633\u0644\u0627\u0645 \\\"q\\\" \\\\\",\n  \"alpha\": {},\n"
                                       "  \"list\": [\n    1,\n    2.5,\n    null\n  ]\n}"));
  EXPECT_EQ(store.load("free_browser.json"), data);
}

TEST_F(ConfigStoreTest, SaveCreatesMissingFoldersOfTheTarget) {
  auto store = user_store();
  // The name is taken relative to the settings folder and may contain folders of its own.
  store.save("more/deeper/extra.json", Json::array());
  EXPECT_EQ(read_file(user_config / "more" / "deeper" / "extra.json"), "[]");
}

TEST_F(ConfigStoreTest, FailedSaveRaisesNamingTheFileAndKeepsTheTarget) {
  if (!test::file_size_can_be_limited) GTEST_SKIP() << "this platform cannot limit the size of the files a process writes";
  auto store = user_store();
  store.save("free_validation.json", Json{{"max_reel_age_hours", 168}});
  const std::string before = read_file(user_config / "free_validation.json");
  try {
    // Eight bytes let the write begin but not finish. A save that wrote straight into the target
    // would leave it cut short, which the comparison after the block would show.
    test::FileSizeLimit full_disk(8);
    store.save("free_validation.json", Json{{"max_reel_age_hours", 500}});
    ADD_FAILURE() << "save did not raise";
  } catch (const fs::filesystem_error& error) {
    EXPECT_NE(std::string(error.what()).find("free_validation.json"), std::string::npos) << error.what();
  }
  EXPECT_EQ(read_file(user_config / "free_validation.json"), before);
  // Shows that the failed save also cleans up after itself: no second file remains beside the
  // target.
  EXPECT_EQ(names_in(user_config), std::set<std::string>{"free_validation.json"});
}

TEST_F(ConfigStoreTest, ConcurrentSavesOfOneFileNeverMixOrFail) {
  auto store = user_store();
  // The two values differ in both letter and length, so a file cut short or mixed from both would
  // equal neither.
  const Json first{{"collectors", Json::array({Json{{"name", std::string(4000, 'a')}}})}};
  const Json second{{"collectors", Json::array({Json{{"name", std::string(9000, 'b')}}})}};
  std::atomic<int> failures{0};
  std::mutex failure_lock;
  std::string first_failure;
  // Called from several threads, hence the atomic counter and the lock around the text. The first
  // message is kept, as later failures may just follow from it.
  auto fail = [&](const std::string& what) {
    ++failures;
    const std::lock_guard<std::mutex> hold(failure_lock);
    if (first_failure.empty()) first_failure = what;
  };
  std::atomic<bool> writing{true};
  auto writer = [&](const Json& data) {
    for (int i = 0; i < 150; ++i) {
      try {
        store.save("free_collectors.json", data);
      } catch (const std::exception& e) {
        fail(std::string("save: ") + e.what());
      }
    }
  };
  // Must come before the reader starts. With no file, collectors() returns an empty list, which
  // the reader would report as a mixed file.
  store.save("free_collectors.json", first);
  std::thread reader([&] {
    while (writing) {
      try {
        const Json seen = store.collectors();
        if (seen != first["collectors"] && seen != second["collectors"]) fail("read a mixed file");
      } catch (const std::exception& e) {
        fail(std::string("read: ") + e.what());
      }
    }
  });
  std::thread a(writer, first);
  std::thread b(writer, second);
  // The writers are joined first, then the flag ends the reader's loop. Joining the reader before
  // the flag is cleared would wait forever; clearing it earlier would end the reads while saves
  // still run.
  a.join();
  b.join();
  writing = false;
  reader.join();
  // The text is read without the lock, which is fine once all the threads have been joined.
  EXPECT_EQ(failures.load(), 0) << "the first: " << first_failure;
  const Json last = store.load("free_collectors.json");
  // Which writer saves last is up to the scheduler, so either value is right, as long as it is
  // whole.
  EXPECT_TRUE(last == first || last == second);
}

TEST_F(ConfigStoreTest, CollectorsReturnsTheStoredValueOrAnEmptyList) {
  struct Case {
    const char* content;  // nullptr: no file
    Json expected;
  };
  // An absent key and a null one differ: without "collectors" the result is an empty list, but a
  // stored null or text is returned as it is. A list at the top level has no keys and so also
  // gives the empty list.
  const Case cases[] = {
      {nullptr, Json::array()},
      {"[{\"name\": \"x\"}]", Json::array()},
      {"{\"other\": 1}", Json::array()},
      {"{\"collectors\": null}", nullptr},
      {"{\"collectors\": \"text\"}", "text"},
      {"{\"collectors\": [{\"name\": \"x\"}]}", Json::array({Json{{"name", "x"}}})},
  };
  auto store = user_store();
  for (const auto& c : cases) {
    // Removing a file that is not there is no error, so the first row, which has none, can run the
    // same steps.
    fs::remove(user_config / "free_collectors.json");
    if (c.content != nullptr) write_file(user_config / "free_collectors.json", c.content);
    EXPECT_EQ(store.collectors(), c.expected) << (c.content ? c.content : "no file");
  }
}

TEST_F(ConfigStoreTest, ValidationReturnsTheFileAsReadOrTheDefault) {
  auto store = user_store();
  EXPECT_EQ(store.validation(), (Json{{"max_reel_age_hours", 168}}));
  write_file(user_config / "free_validation.json", "{\"max_reel_age_hours\": 50}");
  // The same store sees the new content, so the value read before was not kept.
  EXPECT_EQ(store.validation(), (Json{{"max_reel_age_hours", 50}}));
  write_file(user_config / "free_validation.json", "[1]");
  // The content is neither checked for its type nor merged with the default, so callers must be
  // ready for something other than an object.
  EXPECT_EQ(store.validation(), Json::array({1}));
}

TEST_F(ConfigStoreTest, BrowserOnMissingFileOrNonObjectYieldsDefaultsAndWritesNothing) {
  const Json defaults{{"name", "Pinemoth Free Chrome"}, {"debug_port", 9522}, {"profile_path", "chrome_profile/Chrome_Free"}};
  auto store = user_store();
  EXPECT_EQ(store.browser(), defaults);
  // Falling back to the defaults must not create the file.
  EXPECT_FALSE(fs::exists(user_config / "free_browser.json"));

  write_file(user_config / "free_browser.json", "[9222]");
  EXPECT_EQ(store.browser(), defaults);
  // Content that is no object is ignored, not repaired: the 9222 in this list is a port that would
  // be replaced if it stood under debug_port.
  EXPECT_EQ(read_file(user_config / "free_browser.json"), "[9222]");
}

TEST_F(ConfigStoreTest, BrowserRepairOfALonePortKeepsTheFileToTheStoredKeys) {
  auto store = user_store();
  write_file(user_config / "free_browser.json", "{\"debug_port\": 9222}");
  // The returned settings gain the missing name and profile path behind the stored key. The file
  // gets the new port alone, so defaults filled in for the caller do not turn into stored
  // settings.
  EXPECT_EQ(store.browser().dump(),
            R"({"debug_port":9522,"name":"Pinemoth Free Chrome","profile_path":"chrome_profile/Chrome_Free"})");
  EXPECT_EQ(read_file(user_config / "free_browser.json"), with_platform_line_endings("{\n  \"debug_port\": 9522\n}"));
}

TEST_F(ConfigStoreTest, BrowserRepairThatCannotBeSavedRaises) {
  if (!test::file_size_can_be_limited) GTEST_SKIP() << "this platform cannot limit the size of the files a process writes";
  auto store = user_store();
  // 70000 is above 65535, the highest port, so browser() has to rewrite the file, and the limit
  // makes that write fail. The error reaches the caller instead of a repaired value that was not
  // stored.
  write_file(user_config / "free_browser.json", "{\"debug_port\": 70000}");
  test::FileSizeLimit full_disk(8);
  EXPECT_THROW(store.browser(), fs::filesystem_error);
}

// One stored port and what becomes of it. The returned value and the rewrite are separate, because
// some values are replaced for the caller while the file stays as it is.
struct PortCase {
  const char* label;
  Json stored;      // the stored debug_port
  Json returned;    // the returned debug_port
  bool written;     // whether the file was rewritten
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.label; }

// Takes WithParamInterface and not TestWithParam, because the fixture already brings in the Test
// base class, which a parameterised test may have just once.
class BrowserPortTest : public ConfigStoreTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(BrowserPortTest, DerivesAndRepairsThePort) {
  const PortCase& c = GetParam();
  // Another key before and after the port shows that the port keeps its place.
  Json stored{{"chrome_path", "/opt/chrome"}, {"debug_port", c.stored}, {"extra", 1}};
  const std::string before = common::to_file_text(stored);
  write_file(user_config / "free_browser.json", before);

  auto store = user_store();
  const Json browser = store.browser();
  Json expected = stored;
  // Assigning to an existing key keeps its place between the neighbours; the two keys after it are
  // new and go to the end. The comparison of the dumped text depends on that order.
  expected["debug_port"] = c.returned;
  expected["name"] = "Pinemoth Free Chrome";
  expected["profile_path"] = "chrome_profile/Chrome_Free";
  EXPECT_EQ(browser.dump(), expected.dump());

  // Built from the stored object, not from the returned one, so that a rewrite which also saved
  // the name or profile path would fail here.
  Json repaired = stored;
  repaired["debug_port"] = 9522;
  EXPECT_EQ(read_file(user_config / "free_browser.json"), c.written ? common::to_file_text(repaired) : before);
}

// Empty values and those that give no whole number yield 9522 without a rewrite. A usable port
// from 1 to 65535 is returned in its stored form, so " +9333 " stays text. Values that do read as
// a number but are 9222 or out of range are replaced in the file too. Fractions are cut off first:
// 9222.7 counts as 9222 and 0.5 as 0. The number 0 is an empty value and leaves the file alone,
// while the text "0" is not empty, reads as 0 and is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Ports, BrowserPortTest,
    ::testing::Values(
        PortCase{"null", nullptr, 9522, false}, PortCase{"false", false, 9522, false},
        PortCase{"zero", 0, 9522, false}, PortCase{"zero_real", 0.0, 9522, false},
        PortCase{"empty_text", "", 9522, false}, PortCase{"empty_list", Json::array(), 9522, false},
        PortCase{"empty_object", Json::object(), 9522, false},
        PortCase{"words", "port", 9522, false}, PortCase{"decimal_text", "9333.5", 9522, false},
        PortCase{"list", Json::array({9333}), 9522, false}, PortCase{"object", Json{{"p", 1}}, 9522, false},
        PortCase{"ordinary", 9333, 9333, false}, PortCase{"lowest", 1, 1, false},
        PortCase{"highest", 65535, 65535, false}, PortCase{"true", true, true, false},
        PortCase{"text", " +9333 ", " +9333 ", false}, PortCase{"real", 9333.9, 9333.9, false},
        PortCase{"persian_digits", "\u06f9\u06f3\u06f3\u06f3", "\u06f9\u06f3\u06f3\u06f3", false},
        PortCase{"refused", 9222, 9522, true}, PortCase{"refused_text", "9_222", 9522, true},
        PortCase{"refused_real", 9222.7, 9522, true}, PortCase{"minus_one", -1, 9522, true},
        PortCase{"zero_text", "0", 9522, true}, PortCase{"small_fraction", 0.5, 9522, true},
        PortCase{"small_negative_fraction", -0.5, 9522, true}, PortCase{"above_range", 70000, 9522, true},
        PortCase{"just_above_range", 65536, 9522, true},
        PortCase{"huge_text", "123456789012345678901234567890", 9522, true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pinemoth::free_core
