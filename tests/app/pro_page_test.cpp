/*
 * Drives the upgrade page of a real FreeApp through its Tk interpreter and reads back what the
 * widgets hold: grid cells, separators, link colours and positions, and the address handed to a
 * browser. The tests share a fixture that finds widgets afresh by Tk class on each lookup, so a
 * test may switch app.lang and call show_pro() again without holding stale handles. The language
 * has to be set before show_pro(), and tests that compare positions or generate events call
 * update() first.
 */
#include <gtest/gtest.h>

#include "app/free_app.hpp"
#include "app/pro_page_content.hpp"
#include "common/web_origin.hpp"
#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "page_fixture.hpp"
#include "support/fake_browser.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::app {
namespace {

using test::folders_in;

struct ProPage : ::testing::Test {
  // Declaration order matters: app is built on folders inside temp and tk refers into app, and
  // destruction in reverse removes the app before its directory.
  pinemoth::test::TempDir temp;
  FreeApp app{folders_in(temp.path())};
  tk::Interp& tk = app.interp();

  tk::Widget comparison() const { return test::find_widgets(app.content, "TLabelframe").at(0); }
  // The comparison's cell at a grid position.
  std::string cell(int row, int column) const {
    // With both -row and -column given, Tk lists only what is managed in that cell; an empty cell
    // makes at(0) throw, which fails the test.
    const tk::Value found = tk.call({"grid", "slaves", comparison().path(), "-row", row, "-column", column});
    return tk::Widget(tk, found.items().at(0).str()).cget("-text");
  }
  // "Label" is the class of the classic Tk label; themed labels have the class "TLabel", so the
  // captions beside the links are not returned.
  std::vector<tk::Widget> links() const { return test::find_widgets(app.content, "Label"); }
};

TEST_F(ProPage, ComparisonHasEightRowsWithSeparatorsBetweenThem) {
  for (const std::string lang : {"en", "fa"}) {
    app.lang = lang;
    app.show_pro();
    const auto tr = [&](const char* key) { return i18n::translate(key, lang); };
    for (int column = 0; column < 3; ++column) EXPECT_EQ(cell(0, column), tr(PRO_COMPARISON_HEADER[column]));
    for (std::size_t i = 0; i < PRO_COMPARISON_ROWS.size(); ++i) {
      // Row 0 is the header, entries take the odd rows and separators the even ones: entry 0 is in
      // row 1, entry 7 in row 15.
      const int row = 1 + 2 * static_cast<int>(i);
      EXPECT_EQ(cell(row, 0), tr(PRO_COMPARISON_ROWS[i].feature_key)) << lang << i;
      EXPECT_EQ(cell(row, 1), tr(PRO_COMPARISON_ROWS[i].free_key)) << lang << i;
      EXPECT_EQ(cell(row, 2), pro_value_text(PRO_COMPARISON_ROWS[i].pro_key, lang)) << lang << i;
    }
    const std::vector<tk::Widget> separators = test::find_widgets(comparison(), "TSeparator");
    ASSERT_EQ(separators.size(), 7u);
    for (std::size_t i = 0; i < separators.size(); ++i) {
      const tk::Value info = tk.call({"grid", "info", separators[i].path()});
      // The first separator is expected in row 2 and the seventh in row 14, so none follows the
      // last entry; find_widgets must return them from top to bottom.
      EXPECT_EQ(tk.eval({"dict", "get", info, "-row"}), std::to_string(2 + 2 * i));
      EXPECT_EQ(tk.eval({"dict", "get", info, "-columnspan"}), "3");
    }
  }
}

TEST_F(ProPage, DashCellsAreTheSameInEveryLanguageAndProCellsBeginWithTheMark) {
  for (const std::string_view code : i18n::LANGUAGES) {
    const std::string lang(code);
    app.lang = lang;
    app.show_pro();
    // Rows 5, 7 and 15 hold entries 2, 3 and 7, so reordering PRO_COMPARISON_ROWS means changing
    // these numbers.
    EXPECT_EQ(cell(5, 1), "—") << lang;
    EXPECT_EQ(cell(7, 1), "—") << lang;
    EXPECT_EQ(cell(15, 1), "—") << lang;
    EXPECT_NE(cell(1, 0), "") << lang;
    for (int row = 1; row <= 15; row += 2) {
      const std::string pro = cell(row, 2);
      // Right to left the mark leads the reading direction, so it is drawn at the right end.
      if (i18n::is_right_to_left(lang))
        EXPECT_EQ(pro.substr(pro.size() - 3), "✓") << lang << " " << pro;
      else
        EXPECT_EQ(pro.rfind("✓  ", 0), 0u) << lang << " " << pro;
    }
  }
  app.lang = "en";
  app.show_pro();
  EXPECT_EQ(cell(15, 2), "✓  Available");
  EXPECT_EQ(cell(1, 1), "1 account");
}

// The colon belongs to the label's text before it is prepared, and right to left the label stands
// at the right with its link to its left, so that a line reads "label: link" in either direction.
TEST_F(ProPage, ContactLinesReadLabelColonLinkInTheLanguagesDirection) {
  for (const std::string_view code : i18n::LANGUAGES) {
    const std::string lang(code);
    // Spelled out separately from is_right_to_left(), so another right-to-left language in
    // LANGUAGES has to be added here too.
    const bool rtl = lang == "fa" || lang == "ar";
    app.lang = lang;
    app.show_pro();
    tk.update();
    std::vector<std::string> before_links;
    for (const tk::Widget& link : links()) {
      EXPECT_EQ(link.cget("-text"), "@pinemoth_app");
      EXPECT_EQ(link.cget("-foreground"), "#006fc4");
      // winfo x is relative to the parent, so the two positions compare only because label and
      // link share this one.
      const tk::Widget line(tk, tk.eval({"winfo", "parent", link.path()}));
      const tk::Widget label = test::find_widgets(line, "TLabel").at(0);
      before_links.push_back(label.cget("-text"));
      if (rtl)
        EXPECT_GT(label.winfo("x"), link.winfo("x")) << lang;
      else
        EXPECT_LT(label.winfo("x"), link.winfo("x")) << lang;
    }
    ASSERT_EQ(before_links.size(), 2u);
    const auto expected = [&](const char* key) {
      return i18n::display_text(i18n::translate(key, lang, i18n::ApplyBidi::no) + ": ", lang);
    };
    EXPECT_EQ(before_links[0], expected("تلگرام")) << lang;
    EXPECT_EQ(before_links[1], expected("اینستاگرام")) << lang;
  }
}

TEST_F(ProPage, HoverDarkensALinkAndLeavingRestoresIt) {
  app.show_pro();
  tk.update();
  const tk::Widget link = links().at(0);
  tk.call({"event", "generate", link.path(), "<Enter>"});
  EXPECT_EQ(link.cget("-foreground"), "#004b86");
  EXPECT_EQ(links().at(1).cget("-foreground"), "#006fc4");
  tk.call({"event", "generate", link.path(), "<Leave>"});
  EXPECT_EQ(link.cget("-foreground"), "#006fc4");
}

TEST_F(ProPage, EachLinkAndTheUpgradeButtonOpenTheirOwnAddress) {
  PINEMOTH_SKIP_UNDER_WINE("the fake opener stands in for xdg-open; the Windows build hands addresses to ShellExecuteW");
  const pinemoth::test::FakeBrowser browser(temp.path());
  const auto seen = temp / "fake_browser_seen.txt";
  app.show_pro();
  tk.update();
  const std::string expected[] = {"1|https://t.me/pinemoth_app",
                                  "1|" + common::instagram_origin() + "/pinemoth_app/"};
  for (std::size_t i = 0; i < 2; ++i) {
    tk.call({"event", "generate", links().at(i).path(), "<Button-1>"});
    EXPECT_EQ(browser.opened(), expected[i]);
    // Clears the record of this click so that the next check cannot be met by an earlier address.
    std::filesystem::remove(seen);
  }
  // The button is sought by its English text though app.lang is never set here, so a fresh app
  // must start in English.
  test::button_with_text(app.content, i18n::translate("ارتقا به نسخه حرفه\u200Cای  ↗", "en")).call({"invoke"});
  EXPECT_EQ(browser.opened(), "1|https://pinemoth.app");
}

}  // namespace
}  // namespace pinemoth::app
