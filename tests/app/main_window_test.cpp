/*
 * Builds the real application window over throwaway folders and checks its state after
 * construction and after a close request. The constructor reads its settings from those folders,
 * so a test that needs a saved language, browser path or image writes it before creating the app.
 * Results are read through the app's variables, by asking Tk directly, and from the file system.
 * The stop signal belongs to the process rather than to an app object, so tests that close during
 * a run clear it before each case and again at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/free_app.hpp"
#include "app/shell_rules.hpp"
#include "common/cancellation.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/free_database.hpp"
#include "i18n/language_file.hpp"
#include "i18n/rtl_components.hpp"
#include "i18n/translate.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"
#include "platform/interface_font.hpp"
#include "support/environment.hpp"

namespace pinemoth::app {
namespace {

using test::folders_in;

TEST(MainWindow, EnglishStartShowsTheDashboardWithTheDefaults) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  EXPECT_EQ(app.lang, "en");
  EXPECT_EQ(app.ui_font, platform::interface_font_family("Segoe UI"));
  EXPECT_EQ(app.interp().eval({"wm", "title", "."}), "Pinemoth | Smart Reel Selection");
  EXPECT_EQ(app.status_var.get(), "Ready");
  EXPECT_EQ(app.chrome_var.get(), "");
  EXPECT_FALSE(app.running);
  EXPECT_EQ(app.style.theme(), "clam");
  EXPECT_EQ(app.interp().eval({"font", "configure", "TkTooltipFont", "-family"}),
            platform::interface_font_family("Segoe UI"));
  // Construction alone creates the database file, which is what makes its absence meaningful in
  // the test of missing right-to-left support.
  EXPECT_TRUE(std::filesystem::exists(app.folders.db_path));
  // An assertion, because the next line dereferences the optional.
  ASSERT_TRUE(app.start_btn.has_value());
  EXPECT_TRUE(app.start_btn->exists());
}

TEST(MainWindow, PersianStartUsesThePrivateFontAndTheFixedTitle) {
  pinemoth::test::TempDir temp;
  const AppFolders folders = folders_in(temp.path());
  std::filesystem::create_directories(folders.config);
  i18n::save_language(folders.config / "ui_settings.json", "fa");
  FreeApp app(folders);
  EXPECT_EQ(app.lang, "fa");
  EXPECT_EQ(app.interp().eval({"wm", "title", "."}), "\u200Fهوشمندسازی پاینموت");
  // The font ships beside the program when the build found its package.
  if (std::filesystem::exists(ROOT() / "assets" / "Vazir-Medium-FD.ttf")) {
    EXPECT_EQ(app.ui_font, "Vazir FD");
    EXPECT_EQ(app.interp().eval({"font", "configure", "TkDefaultFont", "-family"}), "Vazir FD");
    // Reading back a configured font only repeats the family it was given. "font actual" tells
    // which family Tk really draws with, so it would name a substitute if the private font had not
    // been loaded. The list call keeps the family, which contains a space, as one element before
    // the size.
    EXPECT_EQ(app.interp().eval({"font", "actual", app.interp().call({"list", "Vazir FD", 10}), "-family"}),
              "Vazir FD");
  }
}

TEST(MainWindow, ArabicTitleGoesToTheWindowManagerInReadingOrder) {
  pinemoth::test::TempDir temp;
  FreeApp app(test::folders_for_language(temp.path(), "ar"));
  EXPECT_EQ(app.interp().eval({"wm", "title", "."}),
            i18n::translate("Pinemoth | هوشمندسازی انتخاب ریلز", "ar", i18n::ApplyBidi::no));
}

TEST(MainWindow, PersianWithoutTheFontFileKeepsTheDefaultFamily) {
  pinemoth::test::TempDir temp, program;
  // The second folder takes the place of the program's own and stays empty, so no font or picture
  // can be found there.
  const AppFolders folders = folders_in(temp.path(), program.path());
  std::filesystem::create_directories(folders.config);
  i18n::save_language(folders.config / "ui_settings.json", "fa");
  FreeApp app(folders);
  EXPECT_EQ(app.ui_font, platform::interface_font_family("Segoe UI"));
  EXPECT_TRUE(test::photo_images(app.interp()).empty());  // neither the icon nor the mark
}

TEST(MainWindow, SavedChromePathIsInTheVariableFromTheStart) {
  pinemoth::test::TempDir temp;
  const AppFolders folders = folders_in(temp.path());
  free_core::FreeConfigStore(folders.root, folders.app_data_dir)
      .save("free_browser.json", common::Json{{"chrome_path", "/opt/chrome/chrome"}});
  FreeApp app(folders);
  EXPECT_EQ(app.chrome_var.get(), "/opt/chrome/chrome");
}

TEST(MainWindow, ClosingWhileIdleAsksNothing) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // No dialog answer is armed here, so a question opened by an idle close would have nobody to
  // press its button.
  test::request_close(app);
  EXPECT_TRUE(app.destroyed());
}

TEST(MainWindow, ClosingDuringARunAsksAndOnlyAConfirmationStops) {
  struct Case {
    const char* button;  // empty: the window manager closes the dialog
    bool closes;
  };
  for (const Case& c : {Case{"Cancel", false}, Case{"", false}, Case{"OK", true}}) {
    SCOPED_TRACE(c.button);
    pinemoth::test::TempDir temp;
    // The signal must start lowered, or the check that a refused close leaves it alone would read
    // the value of an earlier case or test.
    common::clear_stop();
    FreeApp app(folders_in(temp.path()));
    // The flag alone makes the close ask; no worker thread exists in this test.
    app.running = true;
    const auto answer = test::answer_next_dialog(app.interp(), c.button);
    test::request_close(app);
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(answer->title, "خروج");
    EXPECT_EQ(answer->message, "Pipeline is active. Request stop and close?");
    EXPECT_EQ(app.destroyed(), c.closes);
    EXPECT_EQ(common::stop_requested(), c.closes);
  }
  // The last case confirms the close and so leaves the signal raised for whatever test comes next.
  common::clear_stop();
}

// A run that ends some time after the stop signal (its worker then closes the run record and puts
// its last event), or only once the test lets it.
TEST(MainWindow, ConfirmedCloseDuringARunGivesTheRunAFewSecondsToEnd) {
  for (const bool ends_in_time : {true, false}) {
    SCOPED_TRACE(ends_in_time ? "run ends in time" : "run does not end");
    pinemoth::test::TempDir temp;
    common::clear_stop();
    FreeApp app(folders_in(temp.path()));
    app.running = true;
    std::atomic<bool> record_closed = false, let_go = false;
    std::thread worker([&, events = app.events] {
      // A run that ends in time leaves this loop within about 10 ms of the stop signal and closes
      // its record 300 ms later. The other run also needs let_go, which stays false until the
      // close has returned.
      while (!common::stop_requested() || (!ends_in_time && !let_go))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      record_closed = true;
      events->put({"complete", common::Json{{"status", "stopped"}}});
    });
    test::answer_next_dialog(app.interp(), "OK");
    test::request_close(app);
    EXPECT_TRUE(app.destroyed());
    // Read right after the close returns. True shows that the close waited at least the worker's
    // 300 ms; false shows that it gave up on a worker that was still looping, instead of waiting
    // for it without end.
    EXPECT_EQ(record_closed, ends_in_time);
    // Must come before the join, which would otherwise block forever in the second case. The
    // checks above are expectations rather than assertions, since an early return would destroy a
    // joinable thread and terminate the process.
    let_go = true;
    worker.join();
  }
  common::clear_stop();
}

}  // namespace
}  // namespace pinemoth::app

namespace pinemoth::app {
namespace {

TEST(MainWindow, MissingRightToLeftSupportWarnsOnceAndClosesBeforeTheDatabase) {
  pinemoth::test::TempDir temp;
  const AppFolders folders = folders_in(temp.path());
  std::filesystem::create_directories(folders.config);
  i18n::save_language(folders.config / "ui_settings.json", "fa");
  // Starts from the working ICU sources and replaces just the reorderer, so the failure comes from
  // that one component.
  i18n::RtlComponentSources sources = i18n::icu_rtl_component_sources();
  sources.reorderer = []() -> std::shared_ptr<const i18n::TextReorderer> {
    throw i18n::RtlComponentUnavailable("ubidi not installed");
  };
  i18n::ScopedRtlComponentSources scoped(sources);

  // The warning opens inside the constructor, so its answer is armed before construction.
  std::shared_ptr<test::DialogAnswer> seen;
  FreeApp app(folders, [&seen](tk::Interp& tk) { seen = test::answer_next_dialog(tk, "OK"); });
  EXPECT_TRUE(app.destroyed());
  // A null pointer would mean that the constructor never called the hook; the flag checked next
  // tells whether a dialog then appeared.
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->seen);
  EXPECT_EQ(seen->title, "Error");
  // The text is expected in English although the saved language is Persian, because Persian cannot
  // be displayed without the component that failed.
  EXPECT_EQ(seen->message, i18n::translate("Persian/Arabic text support could not be loaded. Please repair or "
                                           "reinstall Pinemoth Free.",
                                           "en"));
  EXPECT_FALSE(std::filesystem::exists(folders.db_path));
}

}  // namespace
}  // namespace pinemoth::app

namespace pinemoth::app {
namespace {

TEST(MainWindow, BrokenImagesAreLeftOutAndBrokenSettingsStopTheConstruction) {
  pinemoth::test::TempDir temp, program;
  std::filesystem::create_directories(program.path() / "assets");
  pinemoth::test::write_file(program.path() / "assets" / "Pinemoth_AppIcon.png", "not a picture");
  pinemoth::test::write_file(program.path() / "assets" / "Pinemoth_Mark.png", "not a picture either");
  {
    FreeApp app(folders_in(temp.path(), program.path()));
    EXPECT_TRUE(test::photo_images(app.interp()).empty());  // neither the icon nor the mark
    EXPECT_FALSE(app.shell().brand().valid());
    EXPECT_EQ(app.shell().navigation_buttons().size(), 6u);  // the shell is complete otherwise
  }
  const AppFolders folders = folders_in(temp.path(), program.path());
  pinemoth::test::write_file(folders.config / "free_browser.json", "{not json");
  // A picture that cannot be decoded is skipped, but settings that cannot be parsed throw out of
  // the constructor, so no window is left to work with.
  EXPECT_ANY_THROW(FreeApp{folders});
}

}  // namespace
}  // namespace pinemoth::app
