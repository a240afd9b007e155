/*
 * Tests the settings page inside a running FreeApp: values go in through the window's variables,
 * the page's own button saves them, and the JSON files in the config folder are read back. The
 * browser path and the reel age live in two separate files, but one save checks and writes both.
 * Stored values are put in place before show_settings, which reads the age when it builds the
 * page. Dialogs are handled by a callback registered before the click that opens them.
 */
#include <gtest/gtest.h>

#include "app/free_app.hpp"
#include "free_core/config_loader.hpp"
#include "i18n/translate.hpp"
#include "page_fixture.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::app {
namespace {

using common::Json;
using test::folders_in;

// The members build on each other: the app needs the folder, and `tk` refers to the app's own
// interpreter, so their order must stay. The page is not shown yet; each test does that after its
// preparations.
struct SettingsPage : ::testing::Test {
  pinemoth::test::TempDir temp;
  FreeApp app{folders_in(temp.path())};
  tk::Interp& tk = app.interp();

  std::filesystem::path file(const std::string& name) const { return app.folders.config / name; }
  // Reads the file itself and not the app's store, so a test sees what was really written.
  Json stored(const std::string& name) const { return Json::parse(pinemoth::test::read_file(file(name))); }

  // Saves with the page's button; the message shown, and the dialog's title.
  std::pair<std::string, std::string> save() {
    // The callback fills these locals by reference, which works because invoke returns only once
    // the dialog is dismissed. The title has to be read before that, while the window still
    // exists. The button is looked up in the content area, so the page must be showing.
    std::string message, title;
    test::on_next_toplevel(tk, ".", [&](const tk::Widget& dialog) {
      title = dialog.interp().eval({"wm", "title", dialog.path()});
      test::read_and_dismiss(dialog, message);
    });
    test::button_with_text(app.content, "Save settings").call({"invoke"});
    return {message, title};
  }
};

TEST_F(SettingsPage, BuildsBothBoxesAroundTheWindowsVariables) {
  // The entries share the window's variables by name, so a path typed but not saved belongs to the
  // window and not to one page.
  app.chrome_var.set("/typed/not/saved");
  app.show_settings();
  EXPECT_EQ(test::texts_of(app.content, "TLabelframe"), (std::vector<std::string>{"Chrome Browser", "Validation"}));
  const std::vector<tk::Widget> entries = test::find_widgets(app.content, "TEntry");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].cget("-textvariable"), app.chrome_var.name());
  EXPECT_EQ(entries[1].cget("-textvariable"), app.age_var.name());
  EXPECT_EQ(entries[1].cget("-width"), "14");
  EXPECT_EQ(app.age_var.get(), "168");
  EXPECT_EQ(test::texts_of(app.content, "TButton"), (std::vector<std::string>{"Browse", "Save settings"}));
  EXPECT_EQ(tk.eval({"dict", "get", tk.call({"pack", "info", entries[1].path()}), "-side"}), "left");
}

TEST_F(SettingsPage, PersianPutsTheAgeFieldAtTheRightAndKeepsThePathRowOrder) {
  // The language is set before the page is built, since the sides are chosen during the build.
  app.lang = "fa";
  app.show_settings();
  const std::vector<tk::Widget> entries = test::find_widgets(app.content, "TEntry");
  // A path reads from left to right in every language, so its row keeps its order while the age
  // field changes sides.
  EXPECT_EQ(tk.eval({"dict", "get", tk.call({"pack", "info", entries.at(0).path()}), "-side"}), "left");
  EXPECT_EQ(tk.eval({"dict", "get", tk.call({"pack", "info", entries.at(1).path()}), "-side"}), "right");
  const tk::Widget save_button = test::find_widgets(app.content, "TButton").back();
  EXPECT_EQ(tk.eval({"dict", "get", tk.call({"pack", "info", save_button.path()}), "-anchor"}), "e");
}

TEST_F(SettingsPage, AgeFieldStartsFromTheStoredFile) {
  // 50 is under the minimum of 100, so the field starts at 100 and not at the stored value.
  app.store->save("free_validation.json", Json{{"max_reel_age_hours", 50}});
  app.show_settings();
  EXPECT_EQ(app.age_var.get(), "100");
  // The fraction is cut off: 150.7 shows as 150, where rounding would give 151.
  app.store->save("free_validation.json", Json{{"max_reel_age_hours", 150.7}});
  app.show_settings();  // a new page reads the file again
  EXPECT_EQ(app.age_var.get(), "150");
}

TEST_F(SettingsPage, StoredAgeThatIsNoNumberShowsTheDefaultAndThePageWorks) {
  // The last one is a list that holds a valid number, which still does not count as a number.
  for (const Json& junk : {Json("abc"), Json(nullptr), Json::array({150})}) {
    SCOPED_TRACE(junk.dump());
    app.store->save("free_validation.json", Json{{"max_reel_age_hours", junk}});
    app.chrome_var.set("/opt/chrome/chrome");
    app.show_settings();
    EXPECT_EQ(app.age_var.get(), "168");
    EXPECT_EQ(test::find_widgets(app.content, "TEntry").size(), 2u);
    EXPECT_EQ(save().first, "Settings saved.");
    // Saving puts the default shown in the field in place of the junk.
    EXPECT_EQ(stored("free_validation.json").at("max_reel_age_hours"), 168);
    EXPECT_EQ(stored("free_browser.json").at("chrome_path"), "/opt/chrome/chrome");
  }
}

TEST_F(SettingsPage, AcceptedAgesAreSavedAsIntegers) {
  struct Case {
    const char* typed;
    std::int64_t saved;
  };
  // Blanks around the number, a plus sign and Persian digits are accepted, and 100 is the lowest
  // age allowed. The last value is far above the 32-bit limit of 2147483647, so it shows that the
  // age is kept in 64 bits.
  const Case cases[] = {{" 150 ", 150}, {"+150", 150}, {"۱۵۰", 150}, {"100", 100}, {"9000000000000", 9000000000000}};
  app.show_settings();
  for (const Case& c : cases) {
    app.age_var.set(c.typed);
    const auto [message, title] = save();
    EXPECT_EQ(message, "Settings saved.") << c.typed;
    EXPECT_EQ(title, "Settings");
    EXPECT_EQ(stored("free_validation.json").at("max_reel_age_hours"), c.saved) << c.typed;
    EXPECT_EQ(app.age_var.get(), c.typed);  // the field keeps what was typed
  }
}

TEST_F(SettingsPage, RefusedAgesChangeNeitherFile) {
  struct Case {
    const char* typed;
    const char* message;
  };
  // Whole numbers under 100, negative ones too, get the message about the minimum. Texts such as
  // "12.5" and "1e3" are numbers but not written as integers, so they get the other one.
  const Case cases[] = {{"99", "Minimum Reel age limit is 100 hours."}, {"0", "Minimum Reel age limit is 100 hours."},
                        {"-5", "Minimum Reel age limit is 100 hours."}, {"", "Age must be an integer."},
                        {"abc", "Age must be an integer."},            {"12.5", "Age must be an integer."},
                        {"1e3", "Age must be an integer."}};
  app.show_settings();
  // Comparing the raw text also catches a file that was rewritten with the same values in another
  // layout.
  const std::string browser_before = pinemoth::test::read_file(file("free_browser.json"));
  const std::string validation_before = pinemoth::test::read_file(file("free_validation.json"));
  // The path is valid and differs from the stored one, so it would show up in the browser file if
  // the page wrote that before checking the age.
  app.chrome_var.set("/would/be/saved");
  for (const Case& c : cases) {
    app.age_var.set(c.typed);
    EXPECT_EQ(save().first, c.message) << c.typed;
    EXPECT_EQ(pinemoth::test::read_file(file("free_browser.json")), browser_before);
    EXPECT_EQ(pinemoth::test::read_file(file("free_validation.json")), validation_before);
  }
}

TEST_F(SettingsPage, PathIsSavedWithoutItsBlanksAndOtherKeysSurvive) {
  // The stored object has no profile_path, has a port other than the default and has a key of its
  // own. After saving, the gap is filled from the defaults and the other two are kept.
  app.store->save("free_browser.json", Json{{"name", "Mine"}, {"debug_port", 9530}, {"custom", "kept"}});
  app.store->save("free_validation.json", Json{{"max_reel_age_hours", 200}, {"note", "kept too"}});
  app.show_settings();
  app.chrome_var.set("  /opt/chrome/chrome  ");
  EXPECT_EQ(save().first, "Settings saved.");
  const Json browser = stored("free_browser.json");
  EXPECT_EQ(browser.at("chrome_path"), "/opt/chrome/chrome");
  EXPECT_EQ(browser.at("custom"), "kept");
  EXPECT_EQ(browser.at("debug_port"), 9530);
  EXPECT_EQ(browser.at("profile_path"), "chrome_profile/Chrome_Free");
  EXPECT_EQ(stored("free_validation.json"), (Json{{"max_reel_age_hours", 200}, {"note", "kept too"}}));
  // The blanks are removed only from the saved copy, and the field keeps what was typed.
  EXPECT_EQ(app.chrome_var.get(), "  /opt/chrome/chrome  ");

  // An empty path is a valid setting and replaces the earlier one.
  app.chrome_var.set("");
  EXPECT_EQ(save().first, "Settings saved.");
  EXPECT_EQ(stored("free_browser.json").at("chrome_path"), "");
}

TEST_F(SettingsPage, BrowserFileWithoutAnObjectBecomesTheDefaultsWithThePath) {
  // This is valid JSON but a list, so there are no keys to keep and the result is the defaults
  // plus the new path.
  pinemoth::test::write_file(file("free_browser.json"), "[1, 2]");
  app.show_settings();
  app.chrome_var.set("/c");
  EXPECT_EQ(save().first, "Settings saved.");
  EXPECT_EQ(stored("free_browser.json"), (Json{{"name", "Pinemoth Free Chrome"},
                                               {"debug_port", 9522},
                                               {"profile_path", "chrome_profile/Chrome_Free"},
                                               {"chrome_path", "/c"}}));
}

TEST_F(SettingsPage, PersianFileDialogTitleIsInReadingOrder) {
#ifdef _WIN32
  GTEST_SKIP() << "the file dialog on Windows is the system's own, which no Tk call can answer";
#endif
  app.lang = "fa";
  std::string title;
  // The cancel button sits at this path inside Tk's own file dialog. Pressing it ends the dialog,
  // which browse_chrome waits for.
  test::on_next_toplevel(tk, ".", [&title](const tk::Widget& dialog) {
    title = dialog.interp().eval({"wm", "title", dialog.path()});
    dialog.interp().call({dialog.path() + ".contents.f2.cancel", "invoke"});
  });
  app.settings_page().browse_chrome();
  // The title is expected in logical order, without the preparation that texts inside widgets get.
  EXPECT_EQ(title, i18n::translate("Select Chrome executable", "fa", i18n::ApplyBidi::no));
}

// The file dialog is Tk's own on this platform: answered by typing into its name field.
TEST_F(SettingsPage, BrowseSetsThePathOnlyWhenAFileIsChosen) {
#ifdef _WIN32
  GTEST_SKIP() << "the file dialog on Windows is the system's own, which no Tk call can answer";
#endif
  const auto chosen = temp / "chrome-binary";
  // The file has to exist, because Tk's open dialog does not accept a name it cannot find.
  pinemoth::test::write_file(chosen, "");
  app.show_settings();
  app.chrome_var.set("before");

  std::string title, types;
  test::on_next_toplevel(tk, ".", [&title, &types](const tk::Widget& dialog) {
    title = dialog.interp().eval({"wm", "title", dialog.path()});
    // Tk's dialog keeps its options in this array, which is the way to see the file types it was
    // given.
    types = dialog.interp().eval({"set", "::tk::dialog::file::__tk_filedialog(-filetypes)"});
    dialog.interp().call({dialog.path() + ".contents.f2.cancel", "invoke"});
  });
  test::button_with_text(app.content, "Browse").call({"invoke"});
  EXPECT_EQ(title, "Select Chrome executable");
  // Tk adds the pattern to each label.
  EXPECT_EQ(types, "{{Executable (*)} *} {{All files (*)} *}");
  // Cancelling must leave the path as it was.
  EXPECT_EQ(app.chrome_var.get(), "before");

  test::on_next_toplevel(tk, ".", [&chosen](const tk::Widget& dialog) {
    const std::string field = dialog.path() + ".contents.f2.ent";
    dialog.interp().call({field, "delete", 0, "end"});
    dialog.interp().call({field, "insert", 0, chosen.string()});
    dialog.interp().call({dialog.path() + ".contents.f2.ok", "invoke"});
  });
  app.settings_page().browse_chrome();
  EXPECT_EQ(app.chrome_var.get(), chosen.string());
  // Choosing a file only fills the field; nothing reaches the browser file until the settings are
  // saved.
  EXPECT_FALSE(pinemoth::test::read_file(file("free_browser.json")).find("chrome-binary") != std::string::npos);
}

}  // namespace
}  // namespace pinemoth::app
