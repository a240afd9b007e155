/*
 * Builds the whole application on temporary folders and drives its sidebar, pages and language
 * picker. In each test the folder is declared before the application, so it is still there while
 * the application is destroyed. A language is chosen in two steps: set the picker's variable, then
 * call change_language. Widget paths serve as identities, since a rebuilt shell gets a new path,
 * and button styles tell which page is marked.
 */
#include <gtest/gtest.h>

#include "app/free_app.hpp"
#include "app/shell_rules.hpp"
#include "i18n/language_file.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"
#include "platform/interface_font.hpp"

namespace pinemoth::app {
namespace {

using test::find_widgets;
using test::folders_in;

std::vector<std::string> nav_styles(FreeApp& app) {
  std::vector<std::string> styles;
  for (const auto& [button, label] : app.shell().navigation_buttons()) styles.push_back(button.cget("-style"));
  return styles;
}

TEST(Shell, SidebarInEnglishFromTopToBottom) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // The list covers the buttons of the open page too; the sidebar's six come first.
  const std::vector<std::string> buttons = test::texts_of(app.container, "TButton");
  const std::vector<std::string> nav(buttons.begin(), buttons.begin() + 6);
  EXPECT_EQ(nav, (std::vector<std::string>{"⌂  Dashboard", "◎  Instagram", "▤  Final Results", "⚙  Settings",
                                           "★  About the Professional Edition", "ⓘ  Getting started guide"}));
  EXPECT_EQ(app.lang_var.get(), "English");
  // The mark (72 pixels wide) is shown at half its size.
  ASSERT_TRUE(app.shell().brand().valid());
  EXPECT_EQ(app.shell().brand().width(), 36);
  const auto labels = test::texts_of(app.container, "TLabel");
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], "");  // the mark image
  EXPECT_EQ(labels[1], "Pinemoth");
  // A new application marks no button, although the dashboard is already open.
  EXPECT_EQ(nav_styles(app), std::vector<std::string>(6, "Nav.TButton"));
}

TEST(Shell, NavigationMarksTheOpenedPageOnly) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // Index 2 is Final Results. Invoking the button opens the page and moves the marking, whereas
  // show_dashboard changes the page alone.
  app.shell().navigation_buttons()[2].button.call({"invoke"});
  std::vector<std::string> marked(6, "Nav.TButton");
  marked[2] = "NavActive.TButton";
  EXPECT_EQ(nav_styles(app), marked);
  // A page opened directly keeps the marking.
  app.show_dashboard();
  EXPECT_EQ(nav_styles(app), marked);
}

TEST(Shell, RunLocksInstagramAndSettingsAlsoAcrossALanguageChange) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // The buttons are fetched anew at each call, because a language change replaces them and handles
  // kept from before would point to destroyed widgets.
  const auto disabled = [&app] {
    std::vector<bool> states;
    for (const auto& [button, label] : app.shell().navigation_buttons()) states.push_back(button.instate("disabled"));
    return states;
  };
  // Indexes 1 and 3 are Instagram and Settings; the other pages stay open during a run.
  const std::vector<bool> locked{false, true, false, true, false, false};
  app.running = true;
  app.shell().set_restricted_navigation(true);
  EXPECT_EQ(disabled(), locked);
  app.lang_var.set("Deutsch");
  app.shell().change_language();
  EXPECT_EQ(disabled(), locked);
  app.running = false;
  app.shell().set_restricted_navigation(false);
  EXPECT_EQ(disabled(), std::vector<bool>(6, false));
}

TEST(Shell, ChoosingTheCurrentLanguageWritesAndRebuildsNothing) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  const std::string shell = app.container.children().at(0).path();
  app.lang_var.set("English");
  app.shell().change_language();
  // A text that names no language falls back to the current one, so this too must leave the shell
  // and the settings file alone.
  app.lang_var.set("not a language");
  app.shell().change_language();
  EXPECT_FALSE(std::filesystem::exists(app.folders.config / "ui_settings.json"));
  EXPECT_EQ(app.container.children().at(0).path(), shell);
  EXPECT_EQ(app.lang, "en");
}

TEST(Shell, ChoosingPersianStoresItRebuildsAndOpensTheDashboard) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  const std::string old_shell = app.container.children().at(0).path();
  // The variable takes the name as the picker draws it, prepared for right-to-left display, and
  // not the plain Persian word.
  app.lang_var.set(language_picker_text("fa"));
  app.shell().change_language();
  EXPECT_EQ(app.lang, "fa");
  EXPECT_EQ(i18n::load_language(app.folders.config / "ui_settings.json"), "fa");
  EXPECT_NE(app.container.children().at(0).path(), old_shell);
  EXPECT_EQ(app.lang_var.get(), language_picker_text("fa"));
  // After the rebuild the dashboard is opened with its marking, unlike at start-up.
  EXPECT_EQ(app.shell().navigation_buttons()[0].button.cget("-style"), "NavActive.TButton");
  EXPECT_EQ(app.style.lookup("Nav.TButton", "-anchor"), "e");
  EXPECT_EQ(app.ui_font, platform::interface_font_family("Segoe UI"));  // chosen at start-up, in English
  ASSERT_TRUE(app.start_btn.has_value());
  EXPECT_TRUE(app.start_btn->exists());
}

TEST(Shell, ClearingRemovesTheWholePage) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  EXPECT_FALSE(app.content.children().empty());
  app.shell().clear();
  EXPECT_TRUE(app.content.children().empty());
  // The optional still holds its handle after clear(), so it can be asked; exists() tells that the
  // widget behind it is gone.
  EXPECT_FALSE(app.start_btn->exists());
}

// Every page that is made anew at each visit takes its variables with it when it goes.
TEST(Shell, PageVisitsLeaveNoVariablesBehind) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  const auto variables = [&app] { return app.interp().call({"info", "vars", "::pinemoth::variable*"}).items().size(); };
  const auto round = [&app] {
    app.show_results();
    app.show_settings();
    app.show_accounts();
    app.show_dashboard();
  };
  // The first round lets anything that is made once settle before the count. A single variable
  // left behind per round would then add 20. Each round ends on the dashboard, so both counts are
  // taken with the same page open.
  round();
  const std::size_t after_one_round = variables();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(variables(), after_one_round);
}

TEST(Shell, ScrollablePageWheelWorksAppWideUntilThePageGoes) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  tk::Interp& tk = app.interp();
  app.shell().clear();
  const tk::Widget inner = app.shell().scrollable_page();
  // Sixty labels make the page taller than the window; with less there would be nothing to scroll.
  // The update that follows lets the canvas learn its new height.
  for (int i = 0; i < 60; ++i) inner.create("ttk::label", {"-text", "line " + std::to_string(i)}).pack();
  tk.update();
  const tk::Widget canvas = find_widgets(app.content, "Canvas").at(0);
  // yview gives the visible part as two fractions; the first is 0.0 at the very top.
  const auto top = [&] { return tk.call({canvas.path(), "yview"}).items().at(0).to_double(); };
  EXPECT_EQ(top(), 0.0);
  // Over the sidebar, not over the page.
  const tk::Widget sidebar_button = app.shell().navigation_buttons()[0].button;
  tk.call({"event", "generate", sidebar_button.path(), "<MouseWheel>", "-delta", -360});
  const double after_three_down = top();
  EXPECT_GT(after_three_down, 0.0);
  // Three units down and one up leave the page two units down, so it must lie between the top and
  // the earlier position.
  tk.call({"event", "generate", sidebar_button.path(), "<MouseWheel>", "-delta", 120});
  EXPECT_LT(top(), after_three_down);
  EXPECT_GT(top(), 0.0);

  app.show_dashboard();
  // The wheel is bound for the whole application, so a binding left behind would go on acting for
  // a canvas that no longer exists.
  EXPECT_EQ(tk.eval({"bind", "all", "<MouseWheel>"}), "");
  EXPECT_EQ(tk.eval({"bind", "all", "<Button-4>"}), "");
}

TEST(Shell, PageHeadingAnchorFollowsTheLanguage) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  for (const auto& [language, anchor] : std::vector<std::pair<std::string, std::string>>{{"ar", "e"}, {"de", "w"}}) {
    // The language is set directly, without a rebuild, as the heading takes its anchor when it is
    // made. The text is Persian in both cases, so the anchor must come from the language and not
    // from the letters.
    app.lang = language;
    app.shell().clear();
    app.shell().page_heading(app.content, "تنظیمات");
    // clear() has emptied the page, so the last child is the heading just made.
    const tk::Widget heading = app.content.children().back();
    EXPECT_EQ(heading.cget("-anchor"), anchor);
    EXPECT_EQ(heading.cget("-style"), "PageTitle.TLabel");
    EXPECT_EQ(app.interp().call({"lindex", heading.cget("-font"), 1}).str(), "18");
  }
}

}  // namespace
}  // namespace pinemoth::app
