/*
 * Exercises loading and saving the interface language in a JSON settings file, with real files in
 * temporary folders. Loading answers "en" for whatever it cannot read as an exact known code,
 * while saving rewrites the file around the other members and throws when it fails. The expected
 * texts fix the output format too: two-space indentation, the platform's line endings and no line
 * break at the end.
 */
#include "i18n/language_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/file_size_limit.hpp"
#include "support/line_endings.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::i18n {
namespace {

using test::read_file;
using test::TempDir;
using test::with_platform_line_endings;
using test::write_file;

TEST(LanguageFile, MissingFileReadsAsEnglishAndFirstSaveCreatesIt) {
  TempDir dir;
  // Neither PinemothFree nor config exists yet, so the first save has to create both folders as
  // well as the file.
  const auto path = dir / "PinemothFree/config/ui_settings.json";
  EXPECT_EQ(load_language(path), "en");
  save_language(path, "fa");
  EXPECT_EQ(read_file(path), with_platform_line_endings("{\n  \"language\": \"fa\"\n}"));
  EXPECT_EQ(load_language(path), "fa");
}

TEST(LanguageFile, ReadsOnlyAnExactCode) {
  struct Case {
    std::string content;
    std::string expected;
  };
  // The code must match exactly, without case folding or trimming. The last three cases concern
  // the whole file: a byte order mark, an invalid UTF-8 byte in another member, or 60000 nested
  // arrays make it read as "en" although the language member itself is fine. The deep one also
  // shows that loading survives such nesting.
  for (const Case& c : {
           Case{R"({"language": "de"})", "de"},
           Case{R"({"theme": "dark", "language": "zh"})", "zh"},
           Case{R"({"language": "FA"})", "en"},
           Case{R"({"language": " fa"})", "en"},
           Case{R"({"language": null})", "en"},
           Case{R"({"language": 5})", "en"},
           Case{R"({"other": "fa"})", "en"},
           Case{R"(["fa"])", "en"},
           Case{R"("fa")", "en"},
           Case{R"({"language": "fa")", "en"},
           Case{"", "en"},
           Case{"\xEF\xBB\xBF{\"language\": \"fa\"}", "en"},
           Case{"{\"language\": \"fa\", \"note\": \"\xFF\"}", "en"},
           Case{"{\"language\": \"fa\", \"deep\": " + std::string(60000, '[') + std::string(60000, ']') + "}", "en"},
       }) {
    TempDir dir;
    write_file(dir / "ui_settings.json", c.content);
    EXPECT_EQ(load_language(dir / "ui_settings.json"), c.expected) << c.content;
  }
}

TEST(LanguageFile, SaveKeepsOtherMembersInOrderAndChangesTheCodeInPlace) {
  TempDir dir;
  const auto path = dir / "ui_settings.json";
  // The nested object and the non-ASCII note show that members the language code knows nothing
  // about survive a save, with only their whitespace laid out anew.
  write_file(path, R"({"window": {"w": 900}, "language": "en", "note": "ریلز"})");
  save_language(path, "tr");
  EXPECT_EQ(read_file(path),
            with_platform_line_endings("{\n  \"window\": {\n    \"w\": 900\n  },\n  \"language\": \"tr\",\n  \"note\": \"ریلز\"\n}"));

  // With no language member to change in place, the new one goes to the end.
  write_file(path, R"({"note": "x"})");
  save_language(path, "ar");
  EXPECT_EQ(read_file(path), with_platform_line_endings("{\n  \"note\": \"x\",\n  \"language\": \"ar\"\n}"));
}

TEST(LanguageFile, SaveStartsOverFromWhatIsNoObject) {
  struct Case {
    std::string content;
    std::string language;
    std::string expected;
  };
  // Content that does not parse to an object is replaced as a whole, so the member x behind the
  // byte order mark is lost. The last case is a valid object given the unknown code "xx", which is
  // stored as "en".
  for (const Case& c : {
           Case{R"(["fa"])", "de", "{\n  \"language\": \"de\"\n}"},
           Case{"not json", "fa", "{\n  \"language\": \"fa\"\n}"},
           Case{"\xEF\xBB\xBF{\"language\": \"de\", \"x\": 1}", "fr", "{\n  \"language\": \"fr\"\n}"},
           Case{R"({"language": "de"})", "xx", "{\n  \"language\": \"en\"\n}"},
       }) {
    TempDir dir;
    write_file(dir / "ui_settings.json", c.content);
    save_language(dir / "ui_settings.json", c.language);
    EXPECT_EQ(read_file(dir / "ui_settings.json"), with_platform_line_endings(c.expected)) << c.content;
  }
}

TEST(LanguageFile, SaveRaisesWhenTheFolderCannotBeMade) {
  TempDir dir;
  write_file(dir / "blocker", "a file where the folder should be");
  EXPECT_THROW(save_language(dir / "blocker/ui_settings.json", "fa"), std::filesystem::filesystem_error);
}

TEST(LanguageFile, ASaveCutShortByAFullDiskKeepsTheOldFile) {
  if (!test::file_size_can_be_limited) GTEST_SKIP() << "this platform cannot limit the size of the files a process writes";
  TempDir dir;
  const auto path = dir / "ui_settings.json";
  save_language(path, "de");
  const std::string before = read_file(path);
  {
    // Eight bytes are fewer than the settings text needs, so the write breaks off partway. The
    // inner block ends the limit before the file is read back.
    test::FileSizeLimit full_disk(8);
    EXPECT_THROW(save_language(path, "fa"), std::runtime_error);
  }
  EXPECT_EQ(read_file(path), before);
  // A single entry in the folder means the failed save left no partial file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(LanguageFile, SaveRaisesWhenTheFileCannotBeWritten) {
  TempDir dir;
  std::filesystem::create_directories(dir / "ui_settings.json");  // a folder in the file's place
  // filesystem_error derives from runtime_error, so this accepts a failure reported as either
  // type.
  EXPECT_THROW(save_language(dir / "ui_settings.json", "fa"), std::runtime_error);
}

}  // namespace
}  // namespace pinemoth::i18n
