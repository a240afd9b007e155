/*
 * Tests the program's entry and its folders: the exit codes of the right-to-left self-test, the
 * choice between that test and the window, and the paths derived from the environment. Broken text
 * preparations and a throwing component source provoke the self-test's failures. The folder tests
 * change environment variables of the whole process, and compare the folders kept since the first
 * use with newly computed ones.
 */
#include "app/app_free.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "i18n/rtl_components.hpp"
#include "i18n/rtl_display.hpp"
#include "support/environment.hpp"

namespace pinemoth::app {
namespace {

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match everywhere and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Turns ASCII digits back into Persian ones, "10" into "۱۰". The UTF-8 bytes of the Persian digits
// are all outside ASCII, so a later pass cannot hit what an earlier one inserted.
std::string unfold_digits(std::string text) {
  static const char* persian[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
  for (int digit = 0; digit < 10; ++digit) text = replace_all(text, std::string(1, '0' + digit), persian[digit]);
  return text;
}

TEST(RtlSelfTest, CodeTellsWhichCheckFailedFirst) {
  struct Case {
    const char* name;
    DisplayPreparation prepare;
    int code;
  };
  // Code 2 stands for text that came back unchanged or empty, 3 for numbers not in the expected
  // form, 4 for a Persian digit left over. The last case appends its digit to a correct result, so
  // the checks before 4 still pass.
  const Case cases[] = {
      {"working preparation", persian_display_form, 0},
      {"unchanged text", [](const std::string& text) { return text; }, 2},
      {"empty text", [](const std::string&) { return std::string(); }, 2},
      {"shapes and reorders without folding",
       [](const std::string& text) { return unfold_digits(persian_display_form(text)); }, 3},
      {"breaks a number apart",
       [](const std::string& text) { return replace_all(persian_display_form(text), "10", "1 0"); }, 3},
      {"leaves a Persian digit beside the ASCII one",
       [](const std::string& text) { return persian_display_form(text) + "۵"; }, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(_run_rtl_self_test(c.prepare), c.code) << c.name;
}

TEST(RtlSelfTest, MissingSupportIsRaisedAndEndsTheProgramWithOneSilently) {
  i18n::RtlComponentSources sources = i18n::icu_rtl_component_sources();
  // The source throws when it is asked for the component, as it would with the library absent.
  sources.reorderer = []() -> std::shared_ptr<const i18n::TextReorderer> {
    throw i18n::RtlComponentUnavailable("ubidi not installed");
  };
  i18n::ScopedRtlComponentSources scoped(sources);
  // A direct caller gets the exception; run_main below turns the same failure into exit code 1
  // without a word on either stream.
  EXPECT_THROW(_run_rtl_self_test(), i18n::RTLProcessingError);

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The window function returns 0, so the 1 expected below cannot come from it.
  const int code = run_main({"app_free", "--rtl-self-test"}, [] { return 0; });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(code, 1);
}

// The option is compared as a whole argument, case included, at every position of the list.
TEST(RunMain, ChoosesTheSelfTestOnlyForTheExactOption) {
  struct Case {
    std::vector<std::string> arguments;
    bool self_test;
  };
  for (const Case& c : {
           Case{{"app_free", "--rtl-self-test"}, true},
           Case{{"app_free", "--rtl-self-test", "--other", "x"}, true},
           Case{{"app_free", "a", "--rtl-self-test"}, true},
           Case{{"--rtl-self-test"}, true},  // the program's own path counts too
           Case{{"app_free"}, false},
           Case{{"app_free", "--RTL-SELF-TEST"}, false},
           Case{{"app_free", "--rtl-self-test=1"}, false},
           Case{{"app_free", " --rtl-self-test"}, false},
       }) {
    bool window_opened = false;
    const int code = run_main(c.arguments, [&] {
      window_opened = true;
      // No self-test outcome in these tests has the code 7, so getting it back shows that run_main
      // returns the window's own result.
      return 7;
    });
    EXPECT_EQ(window_opened, !c.self_test) << testing::PrintToString(c.arguments);
    EXPECT_EQ(code, c.self_test ? 0 : 7) << testing::PrintToString(c.arguments);
  }
}

TEST(AppFolders, AreFixedAtTheFirstUseFromTheEnvironmentOfThatMoment) {
  // This reads the environment anew, while the accessors below return what was kept at their first
  // use. They agree as long as the variables have not changed in between.
  const AppFolders now = compute_app_folders();
  EXPECT_EQ(ROOT(), now.root);
  EXPECT_EQ(APP_DATA_DIR(), now.app_data_dir);
  EXPECT_EQ(CONFIG(), now.config);
  EXPECT_EQ(DB_PATH(), now.db_path);
  EXPECT_TRUE(ROOT().is_absolute());
  EXPECT_TRUE(std::filesystem::exists(ROOT() / "config" / "free_browser.json"));  // config/ beside the program

  const char* before = std::getenv("LOCALAPPDATA");
  // The text is copied before the variable is changed, since the pointer from getenv may not
  // survive that. Afterwards `before` serves only to tell whether the variable existed.
  const std::string kept = before ? before : "";
  test::set_environment("LOCALAPPDATA", "/elsewhere/Local");
  EXPECT_EQ(APP_DATA_DIR(), now.app_data_dir);
  // Equal addresses show that both accessors refer to one stored object, not to equal copies.
  EXPECT_EQ(&app_folders().db_path, &DB_PATH());
  if (before) {
    test::set_environment("LOCALAPPDATA", kept);
  } else {
    // A variable that was missing is removed again, not left behind as empty text.
    test::unset_environment("LOCALAPPDATA");
  }
}

TEST(AppFolders, FollowLocalAppDataOrThePlatformFolder) {
  test::set_environment("LOCALAPPDATA", "/nowhere/Local");
  AppFolders folders = compute_app_folders();
  EXPECT_EQ(folders.local_app_data, "/nowhere/Local");
  EXPECT_EQ(folders.app_data_dir, "/nowhere/Local/PinemothFree");
  EXPECT_EQ(folders.config, "/nowhere/Local/PinemothFree/config");
  EXPECT_EQ(folders.db_path, "/nowhere/Local/PinemothFree/data/free_reels.db");
  EXPECT_FALSE(std::filesystem::exists("/nowhere"));  // computing creates nothing

#ifndef _WIN32
  // The platform's own folder when LOCALAPPDATA is empty: XDG's here.
  test::set_environment("LOCALAPPDATA", "");  // empty counts as unset
  // With LOCALAPPDATA empty, this folder becomes the base, and the program's own folder name is
  // added to it in the same way.
  test::set_environment("XDG_DATA_HOME", "/xdg/data");
  folders = compute_app_folders();
  EXPECT_EQ(folders.app_data_dir, "/xdg/data/PinemothFree");
#endif
}

}  // namespace
}  // namespace pinemoth::app
