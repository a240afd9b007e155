/*
 * Checks what apply_theme leaves in Tk, both in the ttk styles and in the option database. Styles
 * are looked up by name, while option entries show only in widgets made after them, so the tests
 * create fresh widgets to see them. Starting a FreeApp applies the theme once; two of the tests
 * then call apply_theme again on the same window, and one goes through a language change instead.
 */
#include <gtest/gtest.h>

#include "app/free_app.hpp"
#include "app/results_view.hpp"
#include "app/shell_rules.hpp"
#include "app/theme.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::find_widgets;
using test::folders_in;

TEST(Theme, AnchorsAndOptionEntriesFollowTheDirection) {
  const struct {
    const char* lang;
    const char* label, *button, *nav;
    // True where the right-to-left option entries are expected; it also selects the justification
    // checked below. The unknown code "xx" must behave like English.
    bool options;
  } cases[] = {{"fa", "e", "e", "e", true}, {"ar", "e", "e", "e", true}, {"en", "w", "center", "w", false},
               {"xx", "w", "center", "w", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    pinemoth::test::TempDir temp;
    FreeApp app(folders_in(temp.path()));
    // Changes the language under a window that started in English and applies the theme over the
    // first one, so values left from the start-up would show.
    app.lang = c.lang;
    apply_theme(app);
    EXPECT_EQ(app.style.lookup("TLabel", "-anchor"), c.label);
    EXPECT_EQ(app.style.lookup("TCheckbutton", "-anchor"), c.label);
    EXPECT_EQ(app.style.lookup("TButton", "-anchor"), c.button);
    EXPECT_EQ(app.style.lookup("Primary.TButton", "-anchor"), c.button);
    EXPECT_EQ(app.style.lookup("Nav.TButton", "-anchor"), c.nav);
    // Lines of a broken button text follow the anchor.
    EXPECT_EQ(app.style.lookup("TButton", "-justify"), c.options ? "right" : "center");
    // Tk derives NavActive.TButton from TButton and not from Nav.TButton. Its justification
    // therefore has to be set for the style itself, or it would take the "center" of ordinary
    // buttons.
    EXPECT_EQ(app.style.lookup("NavActive.TButton", "-justify"), c.options ? "right" : "left");
    // Option entries reach widgets made afterwards.
    const tk::Widget entry = app.create("ttk::entry");
    EXPECT_EQ(entry.cget("-justify"), c.options ? "right" : "left");
  }
}

// Back from Persian or Arabic, the window is what a start in the new language gives: the
// right-to-left option entries are gone, and the defaults of Tk's own themed widgets stay.
TEST(Theme, SwitchingBackToLeftToRightWithdrawsTheOptionEntries) {
  for (const char* from : {"fa", "ar"}) {
    SCOPED_TRACE(from);
    pinemoth::test::TempDir temp;
    // Starts in the right-to-left language, so that the entries are there from the beginning, and
    // then leaves it the way a user does.
    FreeApp app(test::folders_for_language(temp.path(), from));
    app.lang_var.set(language_picker_text("en"));
    app.shell().change_language();
    ASSERT_EQ(app.lang, "en");

    // Fetched after the change, since the rebuild replaced the earlier picker.
    const tk::Widget picker = app.shell().language_picker();
    EXPECT_EQ(picker.cget("-justify"), "left");
    EXPECT_EQ(app.create("ttk::entry").cget("-justify"), "left");
    // Classic widgets have no style and take such options from the database or from Tk's defaults,
    // which are "left" for an entry and "center" for a label. An entry left behind would show
    // here.
    EXPECT_EQ(app.create("entry").cget("-justify"), "left");
    EXPECT_EQ(app.create("label").cget("-anchor"), "center");
    EXPECT_EQ(app.create("label").cget("-justify"), "center");
    app.show_results();
    EXPECT_EQ(app.results->search_entry.cget("-justify"), "left");
    app.show_pro();
    for (const tk::Widget& link : find_widgets(app.content, "Label")) EXPECT_EQ(link.cget("-anchor"), "center");

    // Tk's themed widgets add entries of their own when they load; those stay.
    EXPECT_EQ(app.create("ttk::entry").cget("-cursor"), app.interp().eval({"ttk::cursor", "text"}));
    // Tk builds a picker's drop-down list when it is first asked for, so this call makes it now,
    // after the switch. The list is a classic listbox that gets its font and relief from option
    // entries, and it would lose both if withdrawing the right-to-left entries cleared the whole
    // database.
    const std::string list = app.interp().eval({"ttk::combobox::PopdownWindow", picker.path()}) + ".f.l";
    EXPECT_EQ(tk::Widget(app.interp(), list).cget("-font"), "TkTextFont");
    EXPECT_EQ(tk::Widget(app.interp(), list).cget("-relief"), "flat");
  }
}

TEST(Theme, StateColoursOfButtonsTablesAndPickers) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // The state is a Tk state list, and the first entry of the style's map that matches it decides.
  // With "active pressed" both states are set and the colour of "active" wins, so the order of the
  // entries in the map matters. The empty list stands for a button in its normal state.
  const struct {
    const char* style, *option, *state, *value;
  } cases[] = {
      {"TButton", "-background", "disabled", "#eef4f8"},
      {"TButton", "-foreground", "disabled", "#9aa8ba"},
      {"Primary.TButton", "-background", "disabled", "#b7dff8"},
      {"Primary.TButton", "-foreground", "disabled", "#777777"},
      {"Nav.TButton", "-background", "active pressed", "#0085df"},  // "active" is tried first
      {"Nav.TButton", "-background", "pressed", "#0074c7"},
      {"Nav.TButton", "-foreground", "!disabled", "#ffffff"},
      {"NavActive.TButton", "-background", "active", "#0077dd"},
      {"NavActive.TButton", "-background", "pressed", "#0077dd"},
      {"NavActive.TButton", "-background", "", "#0077dd"},
      // A locked navigation button, current page or not: its own map holds the disabled colours,
      // since a map of a style hides its parent's map for the same option.
      {"Nav.TButton", "-background", "disabled", "#eef4f8"},
      {"Nav.TButton", "-foreground", "disabled", "#9aa8ba"},
      {"NavActive.TButton", "-background", "disabled", "#eef4f8"},
      {"NavActive.TButton", "-foreground", "disabled", "#9aa8ba"},
      {"Nav.TButton", "-bordercolor", "disabled", "#ffffff"},
      {"Treeview", "-background", "selected", "#d5efff"},
      {"Treeview", "-foreground", "selected", "#103b78"},
      {"TCombobox", "-fieldbackground", "readonly", "#ffffff"},
      {"TCombobox", "-foreground", "readonly", "#17324d"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app.style.lookup(c.style, c.option, c.state), c.value) << c.style << " " << c.option << " " << c.state;
  EXPECT_EQ(app.style.lookup("Treeview", "-rowheight"), "34");
}

TEST(Theme, ASecondPassChangesNothing) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // Joins the settings and the state maps of five styles into one text, so a value that is added,
  // dropped or reordered by the second pass makes the texts differ. Option entries are not part of
  // it.
  const auto snapshot = [&app] {
    std::string all;
    for (const char* style : {"TButton", "Nav.TButton", "NavActive.TButton", "TEntry", "Treeview"})
      all += app.interp().eval({"ttk::style", "configure", style}) + app.interp().eval({"ttk::style", "map", style});
    return all;
  };
  // Taken after start-up has applied the theme, so the call below is the second pass.
  const std::string first = snapshot();
  apply_theme(app);
  EXPECT_EQ(snapshot(), first);
}

}  // namespace
}  // namespace pinemoth::app
