// The results page at the window's smallest and default sizes, in every interface language: the
// columns keep their widths and the table scrolls sideways where they do not fit, the tool bar's
// Refresh button and the status line stay whole inside the window, and at the default size all ten
// results show without scrolling.
#include <gtest/gtest.h>

#include <string>

#include "app/free_app.hpp"
#include "app/results_view.hpp"
#include "free_core/free_database.hpp"
#include "i18n/languages.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

void store_results(free_core::FreeDatabase& db, int count) {
  common::Json reels = common::Json::array();
  for (int i = 1; i <= count; ++i) {
    const std::string code = "Cq" + std::to_string(100000 + i);
    reels.push_back({{"shortcode", code}, {"username", "user.name" + std::to_string(i)}, {"free_rank", i},
                     {"likes", 1000 * i}, {"comments", i}, {"reposts", 3}, {"free_score", i * 1234.5},
                     {"taken_at", 1700000000 + i}, {"url", "https://www.instagram.com/reel/" + code + "/"}});
  }
  db.save_reels(reels);
  db.save_results(reels);
}

// The widget lies inside the window, left to right.
void expect_inside(const tk::Widget& widget, const FreeApp& app, const std::string& what) {
  EXPECT_GE(widget.winfo("rootx"), app.winfo("rootx")) << what;
  EXPECT_LE(widget.winfo("rootx") + widget.winfo("width"), app.winfo("rootx") + app.winfo("width")) << what;
}

// The widget lies inside the window and gets the size it asks for, so its text is drawn whole.
void expect_whole(const tk::Widget& widget, const FreeApp& app, const std::string& what) {
  expect_inside(widget, app, what);
  EXPECT_GE(widget.winfo("width"), widget.winfo("reqwidth")) << what;
  EXPECT_GE(widget.winfo("height"), widget.winfo("reqheight")) << what;
  EXPECT_EQ(widget.winfo("viewable"), 1) << what;
}

TEST(ResultsLayout, FitsTheSmallestAndTheDefaultWindowInEveryLanguage) {
  long long columns_width = 0;
  for (const ResultColumn& column : RESULT_COLUMNS) columns_width += column.width;
  const struct {
    int width, height;
    bool all_rows_show;
  } sizes[] = {{1020, 680, false}, {1240, 800, true}};
  for (const std::string_view code : i18n::LANGUAGES) {
    const std::string lang(code);
    pinemoth::test::TempDir temp;
    FreeApp app(test::folders_for_language(temp.path(), lang));
    store_results(*app.db, 12);
    for (const auto& size : sizes) {
      const std::string where = lang + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
      app.interp().call({"wm", "geometry", ".", std::to_string(size.width) + "x" + std::to_string(size.height)});
      app.show_results();
      app.interp().update();
      ASSERT_EQ(app.winfo("width"), size.width) << where;
      ASSERT_EQ(app.winfo("height"), size.height) << where;
      const FreeResultsView& screen = *app.results;
      const tk::Widget& tree = screen.tree;

      for (const ResultColumn& column : RESULT_COLUMNS)
        EXPECT_GE(tree.call({"column", column.id, "-width"}).to_int(), column.width) << where << ": " << column.id;
      const bool columns_fit = columns_width <= tree.winfo("width");
      EXPECT_EQ(screen.sideways_scrollbar.winfo("viewable") == 1, !columns_fit) << where;
      if (!columns_fit) {
        // The scrollbar reaches the last column.
        tree.call({"xview", "moveto", 1});
        app.interp().update();
        const tk::Value first = tree.call({"children", ""}).items().front();
        const std::vector<tk::Value> cell = tree.call({"bbox", first, "shortcode"}).items();
        ASSERT_EQ(cell.size(), 4u) << where;
        EXPECT_LE(cell[0].to_int() + cell[2].to_int(), tree.winfo("width")) << where;
        tree.call({"xview", "moveto", 0});
      }
      expect_inside(screen, app, where + ", the screen");
      expect_whole(screen.refresh_button, app, where + ", Refresh");
      expect_whole(screen.status_label, app, where + ", the status line");
      // A longer status (an export's, with its file name) is laid out anew.
      screen.status_var.set(screen.status_var.get() + " results-2027-01-02.csv");
      app.interp().update();
      expect_whole(screen.status_label, app, where + ", a longer status line");

      if (size.all_rows_show) {
        const std::vector<tk::Value> items = tree.call({"children", ""}).items();
        ASSERT_EQ(items.size(), 10u) << where;
        for (const tk::Value& item : items) {
          const std::vector<tk::Value> box = tree.call({"bbox", item}).items();
          ASSERT_EQ(box.size(), 4u) << where << ": row " << item.str() << " is not shown";
          EXPECT_LE(box[1].to_int() + box[3].to_int(), tree.winfo("height")) << where << ": row " << item.str();
        }
      }
    }
  }
}

}  // namespace
}  // namespace pinemoth::app
