// At the window's default size every navigation and button text is drawn whole, in every interface
// language and on a screen of 100 % as of 150 % (where the fonts grow, and the layout with them):
// every button gets at least the width that its text asks for, and every table heading and every
// cell that the program writes fits its column.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/account_rules.hpp"
#include "app/button_fitting.hpp"
#include "app/free_app.hpp"
#include "app/layout_scale.hpp"
#include "app/results_view.hpp"
#include "app/shell_rules.hpp"
#include "free_core/config_loader.hpp"
#include "i18n/languages.hpp"
#include "support/environment.hpp"
#include "support/temp_dir.hpp"
#include "tk/interp.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::find_widgets;

// The width that the program gives a column of the page's table. A column is never drawn narrower,
// though it may be wider while the table has room to spare.
long long column_width(const FreeApp& app, const std::string& page, const std::string& column) {
  if (page == "accounts") {
    for (const AccountColumn& c : ACCOUNT_COLUMNS)
      if (column == c.id) return px(app, c.width);
  } else if (page == "results") {
    for (const ResultColumn& c : RESULT_COLUMNS)
      if (column == c.id) return px(app, c.width);
  }
  ADD_FAILURE() << "no table column " << column << " on the " << page << " page";
  return 0;
}

// A screen's scale as Tk sees it: its pixels per point (1.5 × 96/72 at 150 %); none keeps the display's own.
class TextFitting : public testing::TestWithParam<double> {};

TEST_P(TextFitting, EveryButtonTextFitsItsButtonAtTheDefaultSizeInEveryLanguage) {
  const double scaling = GetParam();
  const auto set_scaling = [scaling](tk::Interp& tcl) {
    if (scaling > 0) tcl.call({"tk", "scaling", scaling});
  };
  for (const std::string_view code : i18n::LANGUAGES) {
    const std::string lang(code);
    pinemoth::test::TempDir temp;
    FreeApp app(test::folders_for_language(temp.path(), lang), set_scaling);
    ASSERT_EQ(app.lang, lang);
    // One stored account, so that the accounts table has a row of the program's own texts.
    app.store->save(free_core::COLLECTORS_FILE,
                    collectors_file_content(common::Json::array(
                        {{{"name", "a"}, {"instagram_username", "a"}, {"max_reels", 50}}})));
    const std::pair<const char*, std::function<void()>> pages[] = {
        {"dashboard", [&] { app.show_dashboard(); }}, {"accounts", [&] { app.show_accounts(); }},
        {"results", [&] { app.show_results(); }},     {"settings", [&] { app.show_settings(); }},
        {"pro", [&] { app.show_pro(); }},             {"guide", [&] { app.show_guide(); }},
    };
    // The navigation marks lead the first line: at its right end in a right-to-left text.
    app.interp().update();
    for (const NavigationButton& nav : app.shell().navigation_buttons()) {
      const std::string mark = nav.label.substr(0, nav.label.find(' '));
      const std::string shown = nav.button.cget("-text");
      const std::string first_line = shown.substr(0, shown.find('\n'));
      const bool leads = first_line.rfind(mark, 0) == 0;
      const bool ends = first_line.size() >= mark.size() &&
                        first_line.compare(first_line.size() - mark.size(), mark.size(), mark) == 0;
      // A translation in Latin letters ("Instagram") keeps its mark in front in every language.
      EXPECT_TRUE(i18n::is_right_to_left(lang) ? leads || ends : leads) << lang << " " << shown;
    }
    for (const auto& [page, show] : pages) {
      show();
      app.interp().update();
      ASSERT_EQ(app.winfo("width"), px(app, 1240));
      // A themed button draws its text whole when it gets the width it asks for: its text's widest
      // line and what its theme's elements take around it. Given less, it cuts the text.
      for (const tk::Widget& button : find_widgets(app, "TButton")) {
        if (button.winfo("viewable") == 0) continue;
        EXPECT_LE(button.winfo("reqwidth"), button.winfo("width"))
            << lang << ", " << page << " page: \"" << button.cget("-text") << "\"";
      }
      // A framed group's heading is cut when the group is drawn narrower than it asks for.
      for (const tk::Widget& group : find_widgets(app, "TLabelframe")) {
        if (group.winfo("viewable") == 0) continue;
        EXPECT_LE(group.winfo("reqwidth"), group.winfo("width"))
            << lang << ", " << page << " page: \"" << group.cget("-text") << "\"";
      }
      // A table's column heading is drawn whole inside its column, whose least width is fixed: the heading
      // font's measure of the text, with the heading's padding and border (3 and 2 pixels a side).
      tk::Value heading_font = app.interp().call({"ttk::style", "lookup", "Treeview.Heading", "-font"});
      // Under Wine, DejaVu Sans stands in for Segoe UI for its Arabic letters; its Latin letters are
      // far wider than Segoe UI's, so there the other scripts are measured in Noto Sans, whose widths
      // are close to Segoe UI's.
      if (pinemoth::test::under_wine() && !i18n::is_right_to_left(lang)) {
        heading_font = tk::Value({"Noto Sans", app.interp().call({"font", "actual", heading_font, "-size"}),
                                  app.interp().call({"font", "actual", heading_font, "-weight"})});
      }
      for (const tk::Widget& table : find_widgets(app, "Treeview")) {
        if (table.winfo("viewable") == 0) continue;
        for (const tk::Value& column : table.call({"cget", "-columns"}).items()) {
          const std::string heading = table.call({"heading", column, "-text"}).str();
          const long long width = column_width(app, page, column.str());
          const long long needed = app.interp().call({"font", "measure", heading_font, heading}).to_int() + 2 * (3 + 2);
          EXPECT_LE(needed, width) << lang << ", " << page << " page, column " << column.str() << ": \"" << heading << "\"";
        }
        // A cell has no padding of its own: its text, in the table's font, is drawn in the column's
        // width, and is cut when wider.
        const tk::Value cell_font = app.interp().call({"ttk::style", "lookup", "Treeview", "-font"});
        const std::vector<tk::Value> columns = table.call({"cget", "-columns"}).items();
        for (const tk::Value& item : table.call({"children", ""}).items()) {
          const std::vector<tk::Value> values = table.call({"item", item, "-values"}).items();
          for (std::size_t i = 0; i < values.size() && i < columns.size(); ++i) {
            const long long width = column_width(app, page, columns[i].str());
            const long long needed = app.interp().call({"font", "measure", cell_font, values[i]}).to_int();
            EXPECT_LE(needed, width) << lang << ", " << page << " page, column " << columns[i].str() << ": \""
                                     << values[i].str() << "\"";
          }
        }
      }
    }
    // The sidebar's own texts (its brand, tagline, language caption, footer) stay inside its fixed
    // width, which grows with the screen's scale as the fonts do.
    for (const tk::Widget& label : find_widgets(app, "TLabel")) {
      const std::string style = label.cget("-style");
      if ((style != "BrandSub.TLabel" && style != "Brand.TLabel") || label.winfo("viewable") == 0) continue;
      EXPECT_LE(label.winfo("reqwidth"), label.winfo("width")) << lang << ": \"" << label.cget("-text") << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFitting, testing::Values(0.0, 2.0), [](const auto& info) {
  return info.param > 0 ? std::string("At150Percent") : std::string("AtTheDisplaysOwnScale");
});

// A themed button given exactly the width it asks for leaves its text's width as room, whatever its
// style's padding and border; the clam theme draws a border of 1 pixel 2 pixels wide.
TEST(ButtonTextRoom, IsWhatTheButtonAsksForBesidesItsText) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  tk::Style(tk).theme_use("clam");
  const struct {
    const char* padding;
    int border;
  } cases[] = {{"14 9", 1}, {"14 9", 0}, {"16 10", 3}, {"4 2 8 2", 1}, {"5", 2}};
  for (const auto& c : cases) {
    const std::string style = "Case" + std::to_string(&c - cases) + ".TButton";
    tk.call({"ttk::style", "configure", style, "-padding", c.padding, "-borderwidth", c.border, "-focusthickness",
             0, "-font", tk::Value({"TkDefaultFont", 10})});
    const std::string text = "Connect the selected account";
    const tk::Widget button = root.create("ttk::button", {"-style", style, "-text", text});
    const long long text_width =
        tk.call({"font", "measure", tk.eval({"ttk::style", "lookup", style, "-font"}), text}).to_int();
    EXPECT_EQ(button_text_room(button, button.winfo("reqwidth")), text_width) << c.padding << " / " << c.border;
  }
}

// Buttons side by side in a row too narrow for their one-line texts are broken so that every button
// gets the width it asks for, at every row width down to where the theme's least button width (clam
// asks for 11 average characters) and not the texts decides.
TEST(ButtonRowFitting, EveryButtonOfANarrowRowGetsItsWidth) {
  tk::Interp tk;
  const tk::Widget root = tk::Widget::root(tk);
  tk::Style(tk).theme_use("clam");
  tk.call({"ttk::style", "configure", "Row.TButton", "-padding", tk::Value({14, 9}), "-borderwidth", 1,
           "-focusthickness", 0});
  const tk::Widget row = root.create("ttk::frame", {"-width", 600, "-height", 120});
  tk.call({"pack", "propagate", row.path(), 0});
  row.pack();
  std::vector<std::pair<tk::Widget, std::string>> buttons;
  for (const char* text : {"Add an Instagram account", "Edit the selected account", "Remove the selected account",
                           "Open Chrome and connect the Instagram account"}) {
    const tk::Widget button = row.create("ttk::button", {"-style", "Row.TButton"});
    button.pack({"-side", "left", "-padx", 4});
    buttons.emplace_back(button, text);
  }
  keep_button_row_fitted(row, buttons, "en");
  for (long long width = 900; width >= 540; width -= 9) {
    row.configure({"-width", width});
    tk.update();
    ASSERT_EQ(row.winfo("width"), width);
    for (const auto& [button, text] : buttons) {
      EXPECT_LE(button.winfo("reqwidth"), button.winfo("width")) << width << " px: \"" << button.cget("-text") << "\"";
    }
  }
}

}  // namespace
}  // namespace pinemoth::app
