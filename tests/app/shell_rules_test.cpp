/*
 * Checks the rules behind the main window as plain functions, from values in to values out,
 * without creating an interpreter or a window. Most tests walk a table of cases and print the
 * input with a failure, so one wrong case does not hide the others. The tables pin the edges:
 * rounding, limits, fallbacks for unknown or missing input, and which of several failed checks is
 * reported.
 */
#include "app/shell_rules.hpp"

#include <gtest/gtest.h>

#include "app/pipeline_control.hpp"
#include "app/ui_dialogs.hpp"
#include "i18n/rtl_display.hpp"

namespace pinemoth::app {
namespace {

// The factor is the width divided by 36, rounded with halves going to the even number, and at
// least 1. So 53 / 36 = 1.47 gives 1, 54 / 36 = 1.5 gives 2, and a width of 0 still gives 1.
TEST(ShellRules, MarkIsReducedToAboutThirtySixPixels) {
  const struct {
    long long width;
    int factor;
  } cases[] = {{72, 2}, {90, 2} /* 2.5 rounds to the even 2 */, {108, 3}, {126, 4} /* 3.5 to 4 */,
               {50, 1}, {20, 1}, {0, 1}, {53, 1}, {54, 2}};
  for (const auto& c : cases) EXPECT_EQ(mark_subsample_factor(c.width), c.factor) << c.width;
}

// Buttons 4 and 5, the wheel on X11, decide the direction alone and the delta is ignored.
// Otherwise the delta is divided by 120, cut and negated, with at least one unit: 250 gives -2 and
// 30 gives -1. A delta of 0 counts as one unit down.
TEST(ShellRules, WheelScrollUnits) {
  const struct {
    int button, delta, units;
  } cases[] = {{0, 120, -1}, {0, -360, 3}, {0, 30, -1}, {0, 0, 1}, {4, 0, -1}, {5, 0, 1}, {4, -360, -1},
               {0, 250, -2}};
  for (const auto& c : cases)
    EXPECT_EQ(wheel_scroll_units(c.button, c.delta), c.units) << c.button << " " << c.delta;
}

// The results follow words in the text, in either case, and not the number after "Stage":
// "collection" gives 1, "validation" gives 2, and the other texts here give 3, the last index that
// stage_colour takes.
TEST(ShellRules, StageOfEachProgressText) {
  const struct {
    const char* text;
    int stage;
  } cases[] = {{"Stage 1/4: Collection started", 1},
               {"Starting Chrome", 3},
               {"Collecting account: someone", 3},
               {"Collecting account: my_collection", 1},
               {"Stage 2/4: Validation and basic classification", 2},
               {"Stage 3/4: Basic classification completed", 3},
               {"Stage 4/4: Final results are ready", 3},
               {"VALIDATION", 2}};
  for (const auto& c : cases) EXPECT_EQ(stage_for_progress(c.text), c.stage) << c.text;
}

// Stages before the reached one are dark blue, the reached one is light blue and later ones are
// black. With -1 no stage has begun; with 4 all four are done.
TEST(ShellRules, StageColours) {
  const struct {
    int reached;
    const char* colours[4];
  } cases[] = {{-1, {"#000000", "#000000", "#000000", "#000000"}},
               {1, {"#0033cc", "#0099ff", "#000000", "#000000"}},
               {3, {"#0033cc", "#0033cc", "#0033cc", "#0099ff"}},
               {4, {"#0033cc", "#0033cc", "#0033cc", "#0033cc"}}};
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stage_colour(i, c.reached), c.colours[i]) << c.reached << " " << i;
  }
}

TEST(ShellRules, LanguagePickerPutsEnglishFirstAndMapsNamesBack) {
  const auto entries = language_picker_entries();
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[0], "English");
  // The right-to-left names are drawn as given, so they come prepared: joined and in visual order.
  EXPECT_EQ(entries[1], i18n::display_text("فارسی", "fa"));
  // Guards against a display_text that does nothing, which would satisfy the comparison above.
  EXPECT_NE(entries[1], "فارسی");
  EXPECT_EQ(entries[2], i18n::display_text("العربية", "ar"));
  EXPECT_EQ(entries[3], i18n::display_text("हिन्दी", "hi"));
  EXPECT_EQ(entries[8], "Español");
  EXPECT_EQ(language_picker_text("de"), "Deutsch");
  EXPECT_EQ(language_picker_text("fa"), entries[1]);
  EXPECT_EQ(language_picker_text("xx"), "English");
  // "xx" is the fallback and no language code, so getting it back would mean that an entry is not
  // recognised.
  for (const std::string& entry : entries) EXPECT_NE(language_for_picker_text(entry, "xx"), "xx") << entry;
  EXPECT_EQ(language_for_picker_text(entries[2], "en"), "ar");
  EXPECT_EQ(language_for_picker_text("Klingon", "fa"), "fa");
}

// The checks run in this order: browser path, no account, more than one account, username, reel
// limit. An account with a bad name and a bad limit therefore gets the username warning. A leading
// @ and a limit given as " 50 " are accepted, and nullopt means that the run may start.
TEST(PipelineStart, FirstFailedCheckDecidesTheWarning) {
  const common::Json one = common::Json::array({{{"instagram_username", "good.name"}, {"max_reels", 10}}});
  const struct {
    const char* name;
    std::string chrome;
    common::Json accounts;
    std::optional<std::string> refusal;
  } cases[] = {
      {"no path, no account", "", common::Json::array(), "Select chrome.exe in Settings first."},
      {"no account", "/c", common::Json::array(), "Add at least one Instagram account."},
      {"two accounts", "/c", common::Json::array({1, 2}),
       "The Free edition supports only one Instagram account. Remove the extra accounts first."},
      {"bad limit", "/c", common::Json::array({{{"instagram_username", "ok"}, {"max_reels", 51}}}),
       "Maximum Reels must be between 1 and 50."},
      {"bad name and limit", "/c", common::Json::array({{{"instagram_username", "a..b"}, {"max_reels", 0}}}),
       "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores."},
      {"missing keys", "/c", common::Json::array({common::Json::object()}),
       "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores."},
      {"limit as text", "/c", common::Json::array({{{"instagram_username", "@ok"}, {"max_reels", " 50 "}}}),
       std::nullopt},
      {"valid", "/c", one, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(start_refusal(c.chrome, c.accounts), c.refusal) << c.name;
}

TEST(PipelineStart, AgeLimitOfARun) {
  const struct {
    common::Json settings;
    std::int64_t limit;
  } cases[] = {{{{"max_reel_age_hours", 50}}, 100},
               {{{"max_reel_age_hours", 500}}, 500},
               {common::Json::object(), 168},
               {{{"max_reel_age_hours", 200.9}}, 200},
               {{{"max_reel_age_hours", "300"}}, 300}};
  for (const auto& c : cases) EXPECT_EQ(run_age_limit(c.settings), c.limit) << c.settings.dump();
  // A key that is present but null throws, unlike a missing key, which gets the default.
  for (const common::Json& bad : {common::Json{{"max_reel_age_hours", "abc"}},
                                  common::Json{{"max_reel_age_hours", nullptr}}, common::Json::array({1})})
    EXPECT_THROW(run_age_limit(bad), std::exception) << bad.dump();
}

TEST(PipelineStart, FinalStatusOfAResult) {
  EXPECT_EQ(final_status_key({{"status", "done"}}), "Pipeline completed");
  EXPECT_EQ(final_status_key({{"status", "stopped"}}), "Pipeline stopped");
  EXPECT_EQ(final_status_key({{"status", "error"}}), "Pipeline failed");
  EXPECT_EQ(final_status_key(common::Json::object()), "Pipeline failed");
  EXPECT_EQ(final_status_key(nullptr), "Pipeline failed");
}

// The width is held between 360 and 520, the height is kept, and the dialog is centred on its
// parent: for the first case x = 100 + (1240 - 360) / 2 = 540 and y = 50 + (800 - 120) / 2 = 390.
// A negative offset counts as 0.
TEST(DialogPlacement, WidthIsLimitedAndTheDialogNeverLeavesTheParentsCorner) {
  const struct {
    long long requested_width, requested_height, parent_x, parent_y, parent_width, parent_height;
    const char* geometry;
  } cases[] = {
      {200, 120, 100, 50, 1240, 800, "360x120+540+390"},
      {700, 300, 0, 0, 1240, 800, "520x300+360+250"},
      {400, 150, 10, 20, 1, 1, "400x150+10+20"},       // a parent not laid out yet
      {400, 150, 10, 20, 401, 151, "400x150+10+20"},   // half of one pixel rounds down
      {400, 150, 10, 20, 300, 100, "400x150+10+20"},   // a parent smaller than the dialog
  };
  for (const auto& c : cases) {
    EXPECT_EQ(geometry_text(dialog_geometry(c.requested_width, c.requested_height, c.parent_x, c.parent_y,
                                            c.parent_width, c.parent_height)),
              c.geometry);
  }
  // On a screen of 150 % the limits grow with the layout: 540..780.
  EXPECT_EQ(geometry_text(dialog_geometry(200, 120, 100, 50, 1860, 1200, 1.5)), "540x120+760+590");
  // 900 is cut to 520 × 1.5 = 780, and x = (1860 - 780) / 2 = 540. The requested height of 300 is
  // not scaled.
  EXPECT_EQ(geometry_text(dialog_geometry(900, 300, 0, 0, 1860, 1200, 1.5)), "780x300+540+450");
}

}  // namespace
}  // namespace pinemoth::app
