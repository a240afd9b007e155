// Errors that no action of the window handles reach the event loop; the user sees each in a warning
// with its own text, and it is written to standard error as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/free_app.hpp"
#include "app/results_view.hpp"
#include "app/shell_rules.hpp"
#include "free_core/config_loader.hpp"
#include "i18n/language_file.hpp"
#include "i18n/translate.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::answer_next_dialog;
using test::folders_in;

// Runs `action` from the event loop, as a click does, and handles events until a dialog has been
// answered (or a few seconds have passed).
std::shared_ptr<test::DialogAnswer> run_from_event_loop(tk::Interp& tk, std::function<void()> action) {
  const auto seen = answer_next_dialog(tk, "OK");
  tk.call({"after", "idle", tk::callback(std::move(action))});
  test::handle_events_until(tk, [&] { return seen->seen; });
  return seen;
}

// A write of a settings file fails whoever runs the test (root too) when its lock file's place is
// taken by a folder.
void block_writes_of(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path() / ("." + file.filename().string() + ".lock"));
}

TEST(UnhandledErrors, AreShownInAWarningAndWrittenToStandardError) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  tk::Interp& tk = app.interp();
  const std::string error_title = i18n::translate("خطا", "en");

  // Start over a database that is no database: the run does not start.
  app.chrome_var.set("/usr/bin/chromium");
  app.store->save(free_core::COLLECTORS_FILE,
                  common::Json{{"collectors", {{{"name", "a"}, {"instagram_username", "a"}, {"max_reels", 5}}}}});
  const std::string sound_database = pinemoth::test::read_file(app.folders.db_path);
  const auto break_database = [&] { pinemoth::test::write_file(app.folders.db_path, std::string(4096, 'x')); };
  break_database();
  testing::internal::CaptureStderr();
  auto seen = run_from_event_loop(tk, [&] { app.start_btn->call({"invoke"}); });
  const std::string written = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(seen->seen);
  EXPECT_EQ(seen->title, error_title);
  EXPECT_NE(seen->message.find("not a database"), std::string::npos) << seen->message;
  EXPECT_NE(written.find("not a database"), std::string::npos) << written;
  EXPECT_FALSE(app.running);

  // Refresh of the results page over that database.
  pinemoth::test::write_file(app.folders.db_path, sound_database);
  app.show_results();
  break_database();
  seen = run_from_event_loop(tk, [&] { app.results->refresh_button.call({"invoke"}); });
  ASSERT_TRUE(seen->seen);
  EXPECT_NE(seen->message.find("not a database"), std::string::npos) << seen->message;

  // A settings save that cannot write its file.
  app.show_settings();
  block_writes_of(app.folders.config / free_core::BROWSER_FILE);
  seen = run_from_event_loop(tk, [&] { app.settings_page().save(); });
  ASSERT_TRUE(seen->seen);
  EXPECT_EQ(seen->title, error_title);
  EXPECT_NE(seen->message.find(free_core::BROWSER_FILE), std::string::npos) << seen->message;
}

// The window and the picker after a language change that failed: both in the language that was.
void expect_english(FreeApp& app) {
  EXPECT_EQ(app.lang, "en");
  EXPECT_EQ(app.lang_var.get(), "English");
  EXPECT_EQ(app.shell().language_picker().cget("-textvariable"), app.lang_var.name());
  for (const NavigationButton& nav : app.shell().navigation_buttons()) {
    std::string shown = nav.button.cget("-text");  // broken into lines where the sidebar is narrow
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    EXPECT_EQ(shown, i18n::translate(nav.label, "en")) << nav.label;
  }
  EXPECT_EQ(i18n::load_language(app.folders.config / "ui_settings.json"), "en");
}

TEST(UnhandledErrors, AFailedLanguageChangeLeavesTheWindowInItsLanguage) {
  pinemoth::test::TempDir temp;
  FreeApp app(test::folders_for_language(temp.path(), "en"));
  const std::string persian = language_picker_text("fa");

  // The choice cannot be stored.
  block_writes_of(app.folders.config / "ui_settings.json");
  auto seen = run_from_event_loop(app.interp(), [&] {
    app.lang_var.set(persian);
    app.interp().call({"event", "generate", app.shell().language_picker().path(), "<<ComboboxSelected>>"});
  });
  ASSERT_TRUE(seen->seen);
  EXPECT_NE(seen->message.find("ui_settings.json"), std::string::npos) << seen->message;
  expect_english(app);
}

}  // namespace
}  // namespace pinemoth::app
