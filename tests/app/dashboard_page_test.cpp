/*
 * Builds the dashboard in a real FreeApp and reads the result back from its widgets. Its contents
 * are worked out while the page is built, so each test changes the store, the database or a field
 * of the app and then calls show_dashboard() again. That call replaces the widgets, which is why
 * the helpers search the content area afresh each time.
 */
#include <gtest/gtest.h>

#include "app/free_app.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/free_database.hpp"
#include "i18n/translate.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::find_widgets;
using test::folders_in;

// The labels of the stage flow line (stages and connectors), in creation order.
std::vector<tk::Widget> flow_labels(const FreeApp& app) {
  // The white background is what tells the flow line from the page's other labels. Four stages and
  // three connectors alternate, so the stages have the even indexes 0, 2, 4 and 6.
  std::vector<tk::Widget> labels;
  for (const tk::Widget& label : find_widgets(app.content, "TLabel")) {
    if (label.cget("-background") == "#ffffff") labels.push_back(label);
  }
  return labels;
}

// Relies on the number being the first child of its frame; a widget created before it would be
// read instead.
std::vector<std::string> counter_values(const FreeApp& app) {
  std::vector<std::string> values;
  for (const tk::Widget& box : find_widgets(app.content, "TLabelframe"))
    values.push_back(box.children().at(0).cget("-text"));
  return values;
}

TEST(Dashboard, CountersReadTheStoreAndTheDatabase) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // The new app already shows the dashboard, so the zeros can be read without a call to show it.
  EXPECT_EQ(counter_values(app), (std::vector<std::string>{"0", "0", "0"}));
  // Only the length of the list counts: neither element is a usable account, and the counter still
  // says 2.
  app.store->save("free_collectors.json", common::Json{{"collectors", common::Json::array({1, "not even a mapping"})}});
  app.db->save_reels(common::Json::array({common::Json{{"shortcode", "a"}}, common::Json{{"shortcode", "b"}}}));
  app.db->save_results(common::Json::array({common::Json{{"shortcode", "a"}, {"free_rank", 1}}}));
  app.show_dashboard();
  EXPECT_EQ(counter_values(app), (std::vector<std::string>{"2", "2", "1"}));
  EXPECT_EQ(test::texts_of(app.content, "TLabelframe"),
            (std::vector<std::string>{"Instagram accounts", "Collected Reels", "Final Results"}));
}

TEST(Dashboard, StagesAreColouredByTheLastStageReached) {
  // Stages before the current one are dark blue, the current one is light blue and later ones are
  // black. Index 1 gives one dark, one light and two black; 4 lies past the last stage, so all
  // four are dark.
  const struct {
    std::optional<int> stage;
    std::vector<std::string> colours;
  } cases[] = {{std::nullopt, {"#000000", "#000000", "#000000", "#000000"}},
               {1, {"#0033cc", "#0099ff", "#000000", "#000000"}},
               {3, {"#0033cc", "#0033cc", "#0033cc", "#0099ff"}},
               {4, {"#0033cc", "#0033cc", "#0033cc", "#0033cc"}}};
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  for (const auto& c : cases) {
    app.stage_index = c.stage;
    app.show_dashboard();
    const auto labels = flow_labels(app);
    // Stops the test before the fixed indexes below are used on a shorter list.
    ASSERT_EQ(labels.size(), 7u);
    std::vector<std::string> colours;
    for (std::size_t i = 0; i < labels.size(); i += 2) colours.push_back(labels[i].cget("-foreground"));
    EXPECT_EQ(colours, c.colours);
    EXPECT_EQ(labels[0].cget("-text"), "1. Collection");
    EXPECT_EQ(labels[1].cget("-text"), "-------");
  }
}

TEST(Dashboard, ChromeStatusReadsOnlyTheTextOfThePathField) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // Joins the text and the colour of the first label that mentions Chrome, so one comparison
  // covers both; without such a label the result is empty.
  const auto chrome_status = [&app] {
    for (const tk::Widget& label : find_widgets(app.content, "TLabel")) {
      const std::string text = label.cget("-text");
      if (text.find("Chrome") != std::string::npos) return text + " " + label.cget("-foreground");
    }
    return std::string();
  };
  // Blanks alone count as no path.
  app.chrome_var.set("   ");
  app.show_dashboard();
  EXPECT_EQ(chrome_status(), "Chrome path is not configured #000000");
  // The file does not exist and nothing was saved, yet the status says configured: the page looks
  // at the field's text and does not check the disk.
  app.chrome_var.set("/typed/but/never/saved");
  app.show_dashboard();
  EXPECT_EQ(chrome_status(), "Chrome is configured #0033cc");
}

TEST(Dashboard, StartButtonIsDisabledDuringARun) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  EXPECT_FALSE(app.start_btn->instate("disabled"));
  // Set by hand, without starting a run; the page reads the flag while it creates the button.
  app.running = true;
  app.show_dashboard();
  EXPECT_TRUE(app.start_btn->instate("disabled"));
  EXPECT_EQ(app.start_btn->cget("-text"), "▶  Start Free Pipeline");
  EXPECT_FALSE(app.log.has_value());
}

TEST(Dashboard, RightToLeftPutsTheFirstStageRightmostAndKeepsTheButtonsLeft) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  app.lang = "fa";
  app.show_dashboard();
  // The first label packed to the right takes the outer edge, and later stages follow to its left.
  // The start button keeps its side in both directions.
  EXPECT_EQ(test::pack_info(flow_labels(app).at(0)).at("-side"), "right");
  EXPECT_EQ(test::pack_info(*app.start_btn).at("-side"), "left");
  const tk::Widget title = find_widgets(app.content, "TLabel").at(0);
  EXPECT_EQ(title.cget("-anchor"), "e");
  EXPECT_EQ(title.cget("-text"), i18n::translate("داشبورد", "fa"));
}

}  // namespace
}  // namespace pinemoth::app
