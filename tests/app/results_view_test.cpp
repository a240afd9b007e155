/*
 * Runs the results page in a real Tk interpreter against a database in a temporary folder and
 * checks its table, counts, dialogs and exports. A test stores reels and ranked results first and
 * then builds the view, which draws what it finds stored. From there it acts through widgets and
 * variables, or puts rows straight into the view and has them drawn. Replies to message boxes and
 * to the save dialog are set up before the action that opens them. The tests of score, row and
 * cell texts call plain functions and need no window.
 */
#include "app/results_view.hpp"

#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <memory>

#include "free_core/free_database.hpp"
#include "i18n/rtl_components.hpp"
#include "i18n/rtl_display.hpp"
#include "support/fake_browser.hpp"
#include "window_fixture.hpp"
#include "support/temp_dir.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app {
namespace {

namespace support = pinemoth::test;
using test::answer_next_dialog;

// The children of the empty item are the top-level rows in drawn order, so a changed sort shows
// here. `column` counts from 0 (0 rank, 2 username, 6 published); at() throws when a row has fewer
// values.
std::vector<std::string> table_column(const FreeResultsView& view, int column) {
  std::vector<std::string> cells;
  for (const tk::Value& item : view.tree.call({"children", ""}).items()) {
    cells.push_back(view.tree.call({"item", item, "-values"}).items().at(column).str());
  }
  return cells;
}

// Row ids are the reels' shortcodes, which is why tests can also select a row by "s3".
std::vector<std::string> table_items(const FreeResultsView& view) {
  std::vector<std::string> ids;
  for (const tk::Value& item : view.tree.call({"children", ""}).items()) ids.push_back(item.str());
  return ids;
}

class ResultsViewTest : public ::testing::Test {
 protected:
  ResultsViewTest() : db(std::make_shared<free_core::FreeDatabase>(dir / "data" / "reels.db")) {}

  // `reels` stored reels s1..sN, the first `results` of them ranked 1..results; likes fall with the
  // shortcode's number except that every fifth reel has the most.
  void seed(int reels, int results) {
    common::Json stored = common::Json::array();
    common::Json ranked = common::Json::array();
    for (int i = 1; i <= reels; ++i) {
      const std::string code = "s" + std::to_string(i);
      // Reel 1 gets 99 likes, reel 5 gets 1005 and reel 10 gets 1010, so the order by likes
      // differs from the order by rank and a test can tell them apart.
      const int likes = i % 5 == 0 ? 1000 + i : 100 - i;
      stored.push_back({{"shortcode", code}, {"username", "user" + std::to_string(i)}, {"likes", likes},
                        {"comments", i}, {"reposts", 0}, {"taken_at", 1700000000 + i}});
      if (i <= results) {
        ranked.push_back({{"shortcode", code}, {"free_rank", i}, {"likes", likes}, {"comments", i},
                          {"reposts", 0}, {"free_score", (likes + i) / 3.0}, {"taken_at", 1700000000 + i}});
      }
    }
    db->save_reels(stored);
    if (!ranked.empty()) db->save_results(ranked);
  }

  // Store the data before this call. update() lets Tk lay out the window, which clicks generated
  // at x and y depend on. The reference holds until the next call replaces `view`.
  FreeResultsView& make_view() {
    view = std::make_unique<FreeResultsView>(tk::Widget::root(interp), db, tk::Options{"-padding", 8});
    view->pack({"-fill", "both", "-expand", true});
    interp.update();
    return *view;
  }

  // Two presses at one place in quick succession: Tk makes the second a double click.
  // Each call comes long after the last, so that it never continues an earlier one.
  void double_click(const tk::Widget& widget, int x, int y) {
    // The first call presses at 10000 and 10001 ms, the second at 20000 and 20001: one millisecond
    // is well inside Tk's double-click time, ten seconds well outside it.
    click_time += 10000;
    for (int press = 0; press < 2; ++press) {
      const int time = click_time + press;
      interp.call({"event", "generate", widget.path(), "<ButtonPress-1>", "-x", x, "-y", y, "-time", time});
      interp.call({"event", "generate", widget.path(), "<ButtonRelease-1>", "-x", x, "-y", y, "-time", time});
    }
  }
  int click_time = 0;

  // Setting the variable sends no <<ComboboxSelected>>, so the event is generated by hand, and
  // after the variable, so that its handler finds the new choice.
  void choose_sort(const std::string& shown) {
    view->sort_var.set(shown);
    interp.call({"event", "generate", view->sort_box.path(), "<<ComboboxSelected>>"});
  }

  // The declaration order matters: `db` is built from a path in `dir`, and on destruction the view
  // goes while its interpreter still lives.
  support::TempDir dir;
  std::shared_ptr<free_core::FreeDatabase> db;
  tk::Interp interp;
  std::unique_ptr<FreeResultsView> view;
};

// The cards hold stored reels, stored results and rows shown: 40, 25 and 10 when 40 reels and 25
// results are stored.
std::vector<std::string> card_texts(const FreeResultsView& view) {
  std::vector<std::string> texts;
  for (const tk::Widget& label : view._summary_labels) texts.push_back(label.cget("-text"));
  return texts;
}

TEST_F(ResultsViewTest, WithoutResultsShowsReelCountAndAnEmptyTable) {
  seed(3, 0);
  FreeResultsView& screen = make_view();
  EXPECT_EQ(card_texts(screen), (std::vector<std::string>{"3", "0", "0"}));
  EXPECT_EQ(screen.summary_var.get(), "Collected: 3   Valid: 0   Results: 0");
  EXPECT_TRUE(table_items(screen).empty());
  EXPECT_EQ(screen.status_var.get(), "Double-click a row to open its Instagram Reel.");

  const auto seen = answer_next_dialog(interp);
  screen.open_button.call({"invoke"});
  EXPECT_TRUE(seen->seen);
  EXPECT_EQ(seen->message, "Select a Reel first.");
  EXPECT_EQ(seen->title, "Warning");
}

TEST_F(ResultsViewTest, ShowsTenBestRankedAndCountsEverything) {
  seed(40, 25);
  FreeResultsView& screen = make_view();
  EXPECT_EQ(card_texts(screen), (std::vector<std::string>{"40", "25", "10"}));
  EXPECT_EQ(table_column(screen, 0), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(table_items(screen).front(), "s1");
  // "Published" is the stored text of the epoch seconds, not a formatted date.
  EXPECT_EQ(table_column(screen, 6).front(), "1700000001");
  EXPECT_EQ(screen.tree.cget("-show"), "headings");
  EXPECT_EQ(screen.tree.call({"heading", "score", "-text"}).str(), "Average score");
  EXPECT_EQ(screen.tree.call({"column", "published", "-width"}).str(), "145");
}

TEST_F(ResultsViewTest, SearchAndSortRedrawAndSurviveRefresh) {
  seed(30, 25);
  FreeResultsView& screen = make_view();

  // Each keystroke refilters.
  screen.search_entry.call({"insert", "end", "user"});
  EXPECT_EQ(table_items(screen).size(), 10u);
  // "user1" would also fit user11 to user19, which are stored with ranks 11 to 19. They stay out,
  // so the filter works within the ten best.
  screen.search_entry.call({"insert", "end", "1"});
  EXPECT_EQ(table_items(screen), (std::vector<std::string>{"s1", "s10"}));
  screen.search_entry.call({"delete", 0, "end"});
  EXPECT_EQ(table_items(screen).size(), 10u);

  // s10 has 1010 likes, s5 has 1005, and the rest fall from 99 to 91. s15, s20 and s25 have more
  // likes still but are missing: sorting reorders the ten best by rank and does not choose them
  // anew.
  choose_sort("Likes");
  EXPECT_EQ(table_items(screen), (std::vector<std::string>{"s10", "s5", "s1", "s2", "s3", "s4", "s6", "s7", "s8", "s9"}));

  screen.search_var.set("s1");
  screen.refresh_button.call({"invoke"});
  EXPECT_EQ(screen.search_var.get(), "s1");
  EXPECT_EQ(screen.sort_var.get(), "Likes");
  EXPECT_EQ(table_items(screen), (std::vector<std::string>{"s10", "s1"}));
}

TEST(ScoreText, RoundsToTwoPlacesInShortestForm) {
  struct Case {
    common::Json score;
    const char* shown;
  };
  // Null counts as 0 and numeric text is read as a number. Halves go by the stored binary value:
  // 2.675 lies just below the half and gives 2.67, 0.005 just above it and gives 0.01.
  const Case cases[] = {{1234.5, "1234.5"}, {100, "100.0"}, {33.3333, "33.33"}, {nullptr, "0.0"},
                        {2.675, "2.67"},    {"12.5", "12.5"}, {0.005, "0.01"}, {1e300, "1e+300"}};
  for (const Case& c : cases) EXPECT_EQ(score_text(c.score), c.shown) << c.score.dump();
}

TEST(ResultTableValues, ShowsStoredTextsAndLenientCounts) {
  const common::Json row = {{"free_rank", 3}, {"free_score", 12}, {"likes", "7.9"}, {"comments", nullptr},
                            {"reposts", "x"}, {"taken_at", "1700000000"}, {"shortcode", "Ab"}};
  // The cells are rank, score, username, likes, comments, reposts, published and shortcode. The
  // count "7.9" is cut to 7, null and "x" become 0, and the missing username leaves an empty cell.
  EXPECT_EQ(result_table_values(row),
            (std::vector<std::string>{"3", "12.0", "", "7", "0", "0", "1700000000", "Ab"}));
  EXPECT_EQ(result_table_values(common::Json::object()).front(), "");
}

// The table draws its cells as given, so Persian and Arabic data (say, a username) is prepared for
// display the way interface texts are, in whatever language the interface speaks.
TEST(TableCellText, TextsInArabicScriptArePreparedAndOthersShownAsStored) {
  const struct {
    const char* stored;
    bool prepared;
  } cases[] = {{"user1", false}, {"", false}, {"1700000000", false}, {"Émilie_ß", false},
               {"علی", true},    {"user_علی", true}, {"سلام world", true}};
  for (const auto& c : cases) {
    const std::string expected = c.prepared ? i18n::display_text(c.stored, "fa") : c.stored;
    EXPECT_EQ(table_cell_text(c.stored), expected) << c.stored;
    // Without this check the test would also pass if display_text returned its input unchanged.
    if (c.prepared) {
      EXPECT_NE(table_cell_text(c.stored), c.stored) << c.stored;
    }
  }
  // Without the right-to-left support a cell still shows, as stored.
  const i18n::ScopedRtlComponentSources missing(i18n::RtlComponentSources{});
  EXPECT_EQ(table_cell_text("علی"), "علی");
}

TEST_F(ResultsViewTest, PersianUsernamesAreDrawnPreparedInAnEnglishInterface) {
  const common::Json rows = common::Json::array({{{"shortcode", "p1"}, {"free_rank", 1}, {"username", "مریم"}},
                                                 {{"shortcode", "p2"}, {"free_rank", 2}, {"username", "sara"}}});
  db->save_reels(rows);
  db->save_results(rows);
  const FreeResultsView& screen = make_view();
  EXPECT_EQ(table_column(screen, 2), (std::vector<std::string>{i18n::display_text("مریم", "ar"), "sara"}));
}

TEST_F(ResultsViewTest, OpensTheFirstSelectedRowInTableOrder) {
  PINEMOTH_SKIP_UNDER_WINE("the fake opener stands in for xdg-open; the Windows build hands addresses to ShellExecuteW");
  seed(12, 12);
  const support::FakeBrowser browser(dir.path());
  FreeResultsView& screen = make_view();
  // The selection is given as s7, s3, s5, yet s3 opens because it stands highest in the table. The
  // seeded rows carry no url, so the address comes from the shortcode.
  screen.tree.call({"selection", "set", tk::Value{"s7", "s3", "s5"}});
  screen.open_button.call({"invoke"});
  EXPECT_EQ(browser.opened(), "1|https://www.instagram.com/reel/s3/");
}

TEST_F(ResultsViewTest, AddressThatIsNoWebAddressIsRefusedWithTheLinkWarning) {
  seed(0, 0);
  const support::FakeBrowser browser(dir.path());
  FreeResultsView& screen = make_view();
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "--help", "-https://www.instagram.com/",
                          "ftp://example.com/reel"}) {
    SCOPED_TRACE(url);
    // Rows set here are drawn without passing through the database. The shortcode is no fallback:
    // a url that is present but no web address ends in the warning.
    screen._all_rows = common::Json::array({{{"shortcode", "Q1"}, {"free_rank", 1}, {"url", url}}});
    screen._render();
    screen.tree.call({"selection", "set", "Q1"});
    const auto refused = answer_next_dialog(interp);
    screen.open_button.call({"invoke"});
    EXPECT_EQ(refused->message, "No URL is available for this Reel.");
  }
  // The opener would run as a separate process and could write its file late, so half a second
  // passes before the absence counts. One wait covers all five addresses.
  EXPECT_FALSE(support::eventually([&] { return std::filesystem::exists(dir / "fake_browser_seen.txt"); },
                                   std::chrono::milliseconds(500)));
}

TEST_F(ResultsViewTest, RowWithoutAddressAndDoubleClickWithoutSelectionWarn) {
  seed(0, 0);
  FreeResultsView& screen = make_view();
  screen._all_rows = common::Json::array({{{"shortcode", "Q1"}, {"free_rank", 1}, {"url", ""}}});
  screen._render();

  const auto nothing_selected = answer_next_dialog(interp);
  // The point (5, 5) lies on the heading. On a row, the press would select Q1 and this first
  // warning could not appear.
  double_click(screen.tree, 5, 5);
  EXPECT_EQ(nothing_selected->message, "Select a Reel first.");

  const auto no_address = answer_next_dialog(interp);
  screen.tree.call({"selection", "set", "Q1"});
  double_click(screen.tree, 5, 5);
  EXPECT_EQ(no_address->message, "No URL is available for this Reel.");
}

// Stands in for Tk's save-file dialog: answers `answer` and notes the options it was asked with.
void answer_save_dialog(tk::Interp& interp, const std::string& answer, std::vector<std::string>* asked) {
  // The lambda runs later, when a file name is asked for: `answer` is copied in, but `asked` is a
  // pointer that must stay valid until then. Null means the options are not noted.
  const std::string name = interp.command([answer, asked](const std::vector<tk::Value>& words) {
    if (asked) {
      asked->clear();
      for (const tk::Value& word : words) asked->push_back(word.str());
    }
    return tk::Value(answer);
  });
  interp.call({"rename", "tk_getSaveFile", ""});
  interp.call({"rename", name, "tk_getSaveFile"});
}

TEST_F(ResultsViewTest, ExportSavesTheShownRowsAndReportsTheFileName) {
  seed(15, 15);
  FreeResultsView& screen = make_view();
  screen.search_var.set("s1");  // s1, s10 of the ten shown
  const auto path = dir / "shown.csv";
  std::vector<std::string> asked;
  answer_save_dialog(interp, path.string(), &asked);
  screen._export_csv();

  const std::string csv = support::read_file(path);
  // A row starts with its rank after a CRLF; the comma keeps the search for rank 1 from matching
  // rank 10.
  EXPECT_NE(csv.find("\r\n1,"), std::string::npos);
  EXPECT_NE(csv.find("\r\n10,"), std::string::npos);
  EXPECT_EQ(csv.find("s11"), std::string::npos);
  EXPECT_EQ(screen.status_var.get(), "CSV exported: shown.csv");
  const std::vector<std::string> expected_options = {"-defaultextension", ".csv", "-filetypes", "{{CSV file} *.csv}",
                                                     "-title", "Export current results as CSV"};
  // Options are compared from the end, so words before them may differ. With fewer words the
  // subtraction below would go before begin(), hence the assertion.
  ASSERT_GE(asked.size(), expected_options.size());
  EXPECT_EQ(std::vector<std::string>(asked.end() - expected_options.size(), asked.end()), expected_options);

  answer_save_dialog(interp, (dir / "shown.json").string(), nullptr);
  screen._export_json();
  EXPECT_EQ(common::Json::parse(support::read_file(dir / "shown.json")).size(), 2u);
  EXPECT_EQ(screen.status_var.get(), "JSON exported: shown.json");
}

TEST_F(ResultsViewTest, CancelledOrFailedExportLeavesTheStatusLine) {
  seed(2, 2);
  FreeResultsView& screen = make_view();
  const std::string first_status = screen.status_var.get();

  // An empty string is what Tk's save dialog returns when it is cancelled.
  answer_save_dialog(interp, "", nullptr);
  screen._export_csv();
  EXPECT_EQ(screen.status_var.get(), first_status);

  // The folder does not exist, so the file cannot be created. The error names the full path, while
  // a successful export reports the bare file name.
  const auto unwritable = dir / "missing_folder" / "out.csv";
  answer_save_dialog(interp, unwritable.string(), nullptr);
  const auto seen = answer_next_dialog(interp);
  screen._export_csv();
  EXPECT_EQ(seen->title, "Error");
  EXPECT_NE(seen->message.find(unwritable.string()), std::string::npos) << seen->message;
  EXPECT_EQ(screen.status_var.get(), first_status);
}

}  // namespace
}  // namespace pinemoth::app
