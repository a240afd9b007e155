/*
 * Runs a whole FreeApp on a temporary folder and checks what its result and guide screens put into
 * the content area, and how an outside address reaches the browser. The page tests call a show
 * function and then read the live Tk widgets back through their options, pack settings and
 * contents. Where a message is due, answer_next_dialog is called before the action that raises it,
 * and its record is read afterwards. Expected texts in other languages come from the translation
 * functions, so the tests follow the language files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/external_link.hpp"
#include "app/free_app.hpp"
#include "app/results_view.hpp"
#include "i18n/language_file.hpp"
#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "support/fake_browser.hpp"
#include "support/temp_dir.hpp"
#include "rtl_lines.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

namespace support = pinemoth::test;
using test::answer_next_dialog;
using test::find_widgets;
using test::folders_in;

// Tk path names nest by dots, so a descendant's path starts with the ancestor's path and a dot.
// The dot keeps ".a.bc" from counting as a child of ".a.b", and a widget is not inside itself.
bool inside(const tk::Widget& widget, const tk::Widget& ancestor) {
  const std::string& path = widget.path();
  return path.rfind(ancestor.path() + ".", 0) == 0;
}

TEST(ResultsPage, BuildsAFreshScreenInTheContentAreaEachTime) {
  support::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  app.show_results();
  ASSERT_TRUE(app.results);
  // The copy keeps the old screen's path after show_results replaces app.results, so Tk can still
  // be asked whether that widget exists.
  const tk::Widget first = *app.results;
  EXPECT_TRUE(inside(first, app.content));
  EXPECT_EQ(first.cget("-padding"), "8");
  std::vector<std::string> cards;
  for (const tk::Widget& label : app.results->_summary_labels) cards.push_back(label.cget("-text"));
  EXPECT_EQ(cards, (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_TRUE(app.results->tree.call({"children", ""}).items().empty());

  // Both values differ from the defaults, so the checks below would notice a new screen that took
  // over the old one's state.
  app.results->search_var.set("abc");
  app.results->sort_var.set("Likes");
  app.show_results();
  EXPECT_FALSE(first.exists());
  EXPECT_EQ(app.results->search_var.get(), "");
  EXPECT_EQ(app.results->sort_var.get(), "Rank");
}

TEST(ResultsPage, PersianMirrorsTheBarsButNotTheTable) {
  support::TempDir temp;
  FreeApp app(test::folders_for_language(temp.path(), "fa"));
  app.show_results();
  FreeResultsView& screen = *app.results;
  EXPECT_EQ(screen.title_label.cget("-anchor"), "e");
  for (const tk::Widget& bar : {screen.toolbar, screen.bottom_bar}) {
    for (const tk::Widget& child : bar.children()) {
      EXPECT_EQ(app.interp().eval({"dict", "get", app.interp().call({"pack", "info", child.path()}), "-side"}),
                "right");
    }
  }
  EXPECT_EQ(screen.tree.cget("-columns"), "rank score username likes comments reposts published shortcode");
  EXPECT_EQ(screen.tree.call({"heading", "rank", "-text"}).str(), i18n::translate("Rank", "fa"));
  // The parts are joined in logical order, without bidi, and prepared once as a whole line;
  // preparing each part on its own could order the line differently.
  EXPECT_EQ(screen.summary_var.get(),
            i18n::display_text(i18n::translate("Collected", "fa", i18n::ApplyBidi::no) + ": 0   " +
                                   i18n::translate("Valid", "fa", i18n::ApplyBidi::no) + ": 0   " +
                                   i18n::translate("Results", "fa", i18n::ApplyBidi::no) + ": 0",
                               "fa"));

  const auto seen = answer_next_dialog(app.interp());
  screen._open_selected();
  EXPECT_EQ(seen->message,
            i18n::display_text(i18n::translate("Select a Reel first.", "fa", i18n::ApplyBidi::no), "fa"));
}

TEST(GuidePage, ShowsEachLanguagesGuideReadOnly) {
  support::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // One app shows every language in turn, so finding exactly one Text also proves that the
  // previous guide was removed.
  for (std::string_view language : i18n::LANGUAGES) {
    app.lang = std::string(language);
    app.show_guide();
    const auto texts = find_widgets(app.content, "Text");
    ASSERT_EQ(texts.size(), 1u) << language;
    const tk::Widget& guide = texts.front();
    // "end-1c" leaves out the newline that a Tk text widget keeps at its end.
    const std::string shown = guide.call({"get", "1.0", "end-1c"}).str();
    if (app.rtl()) {
      // Broken into lines in reading order, each line prepared on its own.
      EXPECT_EQ(test::lines_out_of_order(i18n::translate("GUIDE_FULL", app.lang, i18n::ApplyBidi::no), shown,
                                         app.lang),
                "")
          << language;
    } else {
      EXPECT_EQ(shown, i18n::translate("GUIDE_FULL", app.lang)) << language;
    }
    // Both sides of the comparison above use the same key, so a lookup that merely gave the key
    // back would pass there; it fails here.
    EXPECT_NE(shown, "GUIDE_FULL");
    EXPECT_EQ(guide.cget("-state"), "disabled");
    // A disabled text widget ignores an insert without raising an error, so only the unchanged
    // content shows that it is read-only.
    guide.call({"insert", "1.0", "typed"});
    EXPECT_EQ(guide.call({"get", "1.0", "end-1c"}).str(), shown);

    const auto headings = find_widgets(app.content, "TLabel");
    ASSERT_EQ(headings.size(), 1u);
    EXPECT_EQ(headings.front().cget("-text"), i18n::translate("راهنمای شروع برنامه", app.lang));
    EXPECT_EQ(headings.front().cget("-anchor"), app.rtl() ? "e" : "w");
  }
}

TEST(ExternalLink, HandsTheAddressToTheBrowserOrWarnsWithTheError) {
  PINEMOTH_SKIP_UNDER_WINE("the fake opener stands in for xdg-open; the Windows build hands addresses to ShellExecuteW");
  support::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  const support::FakeBrowser browser(temp.path());
  open_external_link(app, "https://pinemoth.app/");
  EXPECT_EQ(browser.opened(), "1|https://pinemoth.app/");

  // The same address is opened again, now with no opener to start, so the warning has to name the
  // program that failed.
  browser.remove_opener();
  const auto seen = answer_next_dialog(app.interp());
  open_external_link(app, "https://pinemoth.app/");
  EXPECT_EQ(seen->title, "Error");
  EXPECT_NE(seen->message.find("xdg-open"), std::string::npos) << seen->message;
}

}  // namespace
}  // namespace pinemoth::app
