/*
 * Exports rows to files and compares the bytes written. CSV has a fixed set of columns and leaves
 * missing values empty, while JSON keeps each row whole with its keys in order. Both writers take
 * the same arguments, so their shared rules run through one loop: a failed write throws a system
 * error, and an earlier file at the destination stays as it was.
 */
#include "app/results_export.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <system_error>

#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "support/file_size_limit.hpp"
#include "support/line_endings.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::app {
namespace {

const std::string BOM = "\xEF\xBB\xBF";
const std::string HEADER = "free_rank,free_score,username,shortcode,likes,comments,reposts,taken_at,url\r\n";

// The first row lists its keys in another order than the columns and has two that are no columns,
// classified_at and caption. The second lacks most keys and has a null username.
Json sample_rows() {
  return Json::array({
      {{"shortcode", "AbC"},
       {"free_rank", 1},
       {"likes", 10},
       {"comments", 2},
       {"reposts", 0},
       {"free_score", 4.0},
       {"taken_at", "1700000000"},
       {"classified_at", "2026-01-01 10:00:00"},
       {"url", "https://x.test/reel/AbC/"},
       {"username", "علی"},
       {"caption", "line one\nline \"two\", end"}},
      {{"shortcode", "x,y"}, {"free_score", 33.3333}, {"username", nullptr}},
  });
}

TEST(ExportCsv, WritesHeaderAndNineColumnsQuotedOnlyWhenNeeded) {
  test::TempDir dir;
  export_csv(sample_rows(), dir / "out.csv");
  // Missing and null values both become empty fields, and the score keeps its decimal as 4.0. In
  // the second row only the shortcode is quoted, because of its comma.
  EXPECT_EQ(test::read_file(dir / "out.csv"),
            BOM + HEADER + "1,4.0,علی,AbC,10,2,0,1700000000,https://x.test/reel/AbC/\r\n" +
                ",33.3333,,\"x,y\",,,,,\r\n");

  // A quote inside a field is doubled, and a line break stays as it is within the quotes.
  const Json quoting = Json::array({{{"username", "say \"hi\""}, {"url", "a\r\nb"}}});
  export_csv(quoting, dir / "out.csv");
  EXPECT_EQ(test::read_file(dir / "out.csv"), BOM + HEADER + ",,\"say \"\"hi\"\"\",,,,,,\"a\r\nb\"\r\n");
}

TEST(ExportJson, KeepsEveryKeyInRowOrder) {
  test::TempDir dir;
  const Json rows = Json::array({{{"shortcode", "Ab"}, {"free_score", 12.0}, {"username", "علی"}, {"url", nullptr}}});
  export_json(rows, dir / "out.json");
  // Line ends follow the platform here, whereas the CSV has CRLF everywhere.
  EXPECT_EQ(test::read_file(dir / "out.json"), test::with_platform_line_endings(
            "[\n  {\n    \"shortcode\": \"Ab\",\n    \"free_score\": 12.0,\n    \"username\": \"علی\",\n"
            "    \"url\": null\n  }\n]"));

  export_json(sample_rows(), dir / "out.json");
  const Json back = Json::parse(test::read_file(dir / "out.json"));
  EXPECT_EQ(back, sample_rows());
  // An object with sorted keys would begin with "caption", so this shows that the order survives
  // writing and reading.
  EXPECT_EQ(back[0].begin().key(), "shortcode");
}

TEST(Export, NoRowsGiveOnlyTheHeaderOrAnEmptyArray) {
  test::TempDir dir;
  for (const Json& rows : {Json(nullptr), Json::array()}) {
    export_csv(rows, dir / "out.csv");
    export_json(rows, dir / "out.json");
    EXPECT_EQ(test::read_file(dir / "out.csv"), BOM + HEADER);
    EXPECT_EQ(test::read_file(dir / "out.json"), "[]");
  }
}

TEST(Export, UnwritableDestinationRaisesASystemErrorNamingTheFile) {
  test::TempDir dir;
  const auto missing_folder = dir / "no_such_folder" / "out.csv";
  for (auto writer : {export_csv, export_json}) {
    try {
      writer(sample_rows(), missing_folder);
      // Reached only if the writer returned without throwing, which would otherwise pass
      // unnoticed.
      FAIL() << "no error";
    } catch (const std::system_error& error) {
      EXPECT_NE(std::string(error.what()).find(missing_folder.string()), std::string::npos) << error.what();
    }
  }
}

TEST(Export, AnExportCutShortByAFullDiskKeepsTheOldFile) {
  if (!test::file_size_can_be_limited) GTEST_SKIP() << "this platform cannot limit the size of the files a process writes";
  test::TempDir dir;
  for (auto writer : {export_csv, export_json}) {
    test::write_file(dir / "out", "an earlier export");
    {
      // 32 bytes are fewer than either export needs, the CSV header alone being longer, so the
      // write breaks off midway. The inner scope ends the limit before the files are examined.
      test::FileSizeLimit full_disk(32);
      EXPECT_THROW(writer(sample_rows(), dir / "out"), std::system_error);
    }
    EXPECT_EQ(test::read_file(dir / "out"), "an earlier export");
    // A single entry means that no partly written file was left beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
}

TEST(TranslatedStatus, PreparesPrefixAndValueAsOneText) {
  EXPECT_EQ(_translated_status("CSV exported:", "top.csv", "en"), "CSV exported: top.csv");
  const std::string persian_prefix = i18n::translate("CSV exported:", "fa", i18n::ApplyBidi::no);
  ASSERT_NE(persian_prefix, "CSV exported:");
  // Prefix and value are joined before display_text, since the order of a right-to-left line
  // depends on the whole text.
  EXPECT_EQ(_translated_status("CSV exported:", "top.csv", "fa"),
            i18n::display_text(persian_prefix + " top.csv", "fa"));
  EXPECT_EQ(_translated_status("JSON exported:", 12, "en"), "JSON exported: 12");
}

}  // namespace
}  // namespace pinemoth::app
