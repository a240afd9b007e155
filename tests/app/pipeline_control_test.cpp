/*
 * Tests how the window starts, follows and ends a pipeline run. Most tests put events on the app's
 * queue and call drain_events() themselves, then check the status, the stage and the widgets; the
 * others let the event loop do it. Dialogs are modal, so their answer is arranged before the code
 * that opens them gets to run. Every test has its own temporary folder, declared before the app so
 * that it outlives it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "app/free_app.hpp"
#include "app/pipeline_control.hpp"
#include "common/cancellation.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/free_database.hpp"
#include "i18n/translate.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::answer_next_dialog;
using test::folders_in;

const common::Json valid_account = {{"instagram_username", "good.name"}, {"max_reels", 5}};

void store_accounts(FreeApp& app, const common::Json& accounts) {
  app.store->save("free_collectors.json", common::Json{{"collectors", accounts}});
}

// Stands for the result of an earlier run: a refused start must keep it, an accepted one must
// clear it.
void store_one_reel(FreeApp& app) {
  app.db->save_reels(common::Json::array({common::Json{{"shortcode", "kept"}, {"likes", 3}}}));
}

TEST(PipelineControl, RefusedStartShowsOneWarningAndChangesNothing) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  store_one_reel(app);
  // Two accounts and a blank Chrome path are both reasons to refuse. Only the path is reported at
  // first, which pins the order of the checks.
  store_accounts(app, common::Json::array({valid_account, valid_account}));
  // A path of blanks counts as none.
  app.chrome_var.set("   ");
  auto seen = answer_next_dialog(app.interp(), "OK");
  app.start_pipeline();
  EXPECT_EQ(seen->message, "Select chrome.exe in Settings first.");
  EXPECT_EQ(seen->title, "Warning");

  // With a path given, the two accounts are what stops the start.
  app.chrome_var.set("/opt/chrome");
  seen = answer_next_dialog(app.interp(), "OK");
  app.start_pipeline();
  EXPECT_EQ(seen->message, "The Free edition supports only one Instagram account. Remove the extra accounts first.");
  EXPECT_FALSE(app.running);
  EXPECT_EQ(app.status_var.get(), "Ready");
  // The old reel is still there, so results are not cleared before the checks have passed.
  EXPECT_EQ(app.db->get_reels().size(), 1u);
}

TEST(PipelineControl, ProgressEventsSetTheStatusAndTheStage) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // "Starting Chrome" has no stage number in its text and still means stage 3. The case after it
  // goes back to 2, so the stage follows the latest event and not the highest one.
  const struct {
    const char* text;
    int stage;
  } cases[] = {{"Stage 1/4: Collection started", 1}, {"Starting Chrome", 3},
               {"Stage 2/4: Validation and basic classification", 2}};
  for (const auto& c : cases) {
    app.events->put({"progress", c.text});
    app.pipeline().drain_events();
    EXPECT_EQ(app.stage_index, c.stage) << c.text;
    EXPECT_EQ(app.status_var.get(), i18n::translate(c.text, "en")) << c.text;
  }
  // A burst costs one tick and ends on its last text.
  app.events->put({"progress", "Stage 1/4: Collection started"});
  app.events->put({"progress", "Stage 3/4: Basic classification completed"});
  app.pipeline().drain_events();
  // One call took both events: the stage is that of the second, and the queue is empty.
  EXPECT_EQ(app.stage_index, 3);
  EXPECT_TRUE(app.events->empty());
}

TEST(PipelineControl, PersianStatusShowsTheCatalogTextWhileTheStageReadsTheEnglish) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // The language is changed on the finished window, so it affects only texts translated from here
  // on.
  app.lang = "fa";
  app.events->put({"progress", "Stage 2/4: Validation and basic classification"});
  app.pipeline().drain_events();
  // The stage comes from the event's English text, so translating the status must not disturb it.
  EXPECT_EQ(app.stage_index, 2);
  EXPECT_EQ(app.status_var.get(), i18n::translate("Stage 2/4: Validation and basic classification", "fa"));
  // Guards the check above, which would also pass if the catalog had no Persian text and
  // translate() gave the English back.
  EXPECT_NE(app.status_var.get(), "Stage 2/4: Validation and basic classification");
}

TEST(PipelineControl, CompletionEndsTheRunWithItsStatusAndOpensTheResults) {
  // A result without a status ends like one with "error": as a failure.
  const struct {
    common::Json result;
    const char* status;
  } cases[] = {{{{"status", "done"}}, "Pipeline completed"},
               {{{"status", "stopped"}}, "Pipeline stopped"},
               {{{"status", "error"}}, "Pipeline failed"},
               {common::Json::object(), "Pipeline failed"}};
  for (const auto& c : cases) {
    pinemoth::test::TempDir temp;
    FreeApp app(folders_in(temp.path()));
    // The state of a run in progress is set by hand, so that the completion has something to undo.
    app.running = true;
    app.shell().set_restricted_navigation(true);
    // The copy holds the button's path, so it can still be asked about the window once the page is
    // gone.
    const tk::Widget dashboard_start = *app.start_btn;
    app.events->put({"complete", c.result});
    app.pipeline().drain_events();
    EXPECT_FALSE(app.running);
    // Stage 4 is reached even by a stopped or failed run, as long as it ends with a "complete"
    // event.
    EXPECT_EQ(app.stage_index, 4);
    EXPECT_EQ(app.status_var.get(), c.status);
    EXPECT_FALSE(dashboard_start.exists());  // the results page replaced the dashboard
    EXPECT_FALSE(app.shell().navigation_buttons()[1].button.instate("disabled"));
  }
}

TEST(PipelineControl, ErrorShowsItsOwnTextAndEnablesTheStartButtonAgain) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  app.running = true;
  app.stage_index = 3;
  app.start_btn->state("disabled");
  app.shell().set_restricted_navigation(true);
  app.events->put({"error", "Chrome did not start"});
  // This must come before drain_events(), which does not return while its dialog is open.
  const auto seen = answer_next_dialog(app.interp(), "OK");
  app.pipeline().drain_events();
  EXPECT_EQ(seen->message, "Chrome did not start");
  EXPECT_EQ(seen->title, "Error");
  EXPECT_EQ(app.status_var.get(), "Pipeline failed");
  EXPECT_FALSE(app.running);
  // Unlike a completion, an error leaves the stage where the run broke off.
  EXPECT_EQ(app.stage_index, 3);
  EXPECT_FALSE(app.start_btn->instate("disabled"));
  EXPECT_FALSE(app.shell().navigation_buttons()[3].button.instate("disabled"));
}

TEST(PipelineControl, RunThatCannotStartChromeEndsAsAnErrorAfterClearingTheOldRun) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  store_one_reel(app);
  store_accounts(app, common::Json::array({valid_account}));
  // A port nothing answers on, so no Chrome of another test is taken for ours.
  app.store->save("free_browser.json", common::Json{{"debug_port", pinemoth::test::free_port()}});
  // The path is not blank, so the start is accepted and the failure comes later, from the run
  // itself.
  app.chrome_var.set((temp.path() / "no-such-chrome").string());

  app.start_pipeline();
  EXPECT_TRUE(app.running);
  EXPECT_TRUE(app.start_btn->instate("disabled"));
  EXPECT_TRUE(app.shell().navigation_buttons()[1].button.instate("disabled"));
  EXPECT_EQ(app.status_var.get(), "Pipeline running…");
  // The old reel is gone as soon as start_pipeline() returns, before the outcome of the new run is
  // known.
  EXPECT_EQ(app.db->get_reels().size(), 0u);

  // The error arrives through the queue, so its dialog opens while the loop below handles events.
  const auto seen = answer_next_dialog(app.interp(), "OK");
  // do_one_event(true) sleeps until something happens, so the deadline is looked at only between
  // events. The pump's timer keeps waking the loop even when nothing else does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app.running && std::chrono::steady_clock::now() < deadline) app.interp().do_one_event(true);
  EXPECT_FALSE(app.running);
  EXPECT_EQ(seen->title, "Error");
  EXPECT_FALSE(seen->message.empty());
  EXPECT_EQ(app.status_var.get(), "Pipeline failed");
  EXPECT_EQ(app.stage_index, 3);  // from "Starting Chrome"
  EXPECT_FALSE(app.start_btn->instate("disabled"));
}

TEST(PipelineControl, StopRequestRaisesTheSignal) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  // The stop signal belongs to the process, not to the app. It is cleared here so that an old
  // request cannot satisfy the check, and again at the end so that later tests do not start out
  // stopped.
  common::clear_stop();
  app.stop_pipeline();
  EXPECT_TRUE(common::stop_requested());
  EXPECT_EQ(app.status_var.get(), "Stop requested…");
  common::clear_stop();
}

}  // namespace
}  // namespace pinemoth::app

namespace pinemoth::app {
namespace {

// drain_events() is not called here, so only the timer can take the events. Interp::after() runs a
// function once, so the second event, put after the first was handled, shows that a tick arms the
// next one.
TEST(PipelineControl, PumpArmedByTheConstructorKeepsPolling) {
  pinemoth::test::TempDir temp;
  FreeApp app(folders_in(temp.path()));
  const auto status_becomes = [&app](const std::string& status) {
    return test::handle_events_until(app.interp(), [&] { return app.status_var.get() == status; });
  };
  app.events->put({"progress", "Starting Chrome"});
  EXPECT_TRUE(status_becomes("Starting Chrome")) << app.status_var.get();
  // Later events are taken by later ticks of the same chain.
  app.events->put({"progress", "Stage 4/4: Final results are ready"});
  EXPECT_TRUE(status_becomes("Stage 4/4: Final results are ready")) << app.status_var.get();
}

}  // namespace
}  // namespace pinemoth::app

namespace pinemoth::app {
namespace {

// A handler that fails (its warning cannot be shown, the results page cannot be built) costs its
// own event only: the failure goes to standard error and, where a warning can be shown, to the
// user; the next events of the tick are handled and later ticks still come.
TEST(PipelineControl, FailingHandlerIsReportedAndThePumpGoesOn) {
  // `reported` is a text to be found on standard error, and `shown` tells whether a warning dialog
  // is expected to open.
  const struct {
    const char* name;
    PipelineEvent event;
    std::function<void(FreeApp&)> break_window;
    const char* reported;
    bool shown;
  } cases[] = {
      {"warning that cannot be shown", {"error", "Chrome did not start"},
       [](FreeApp& app) {
         // With Tk's command renamed and a failing procedure in its place, no new window can be
         // made, while those already open go on working. The reporter's own dialog fails too, so
         // this error reaches standard error only.
         app.interp().call({"rename", "toplevel", "pinemoth_real_toplevel"});
         app.interp().call({"proc", "toplevel", "args", "error {no new windows}"});
       },
       "no new windows", false},
      {"results page that cannot be built", {"complete", common::Json{{"status", "done"}}},
       [](FreeApp& app) {
         // A directory in place of the database file cannot be opened as a database, so building
         // the results page throws.
         std::filesystem::remove(app.folders.db_path);
         std::filesystem::create_directories(app.folders.db_path);
       },
       "complete", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pinemoth::test::TempDir temp;
    FreeApp app(folders_in(temp.path()));
    c.break_window(app);
    app.events->put(c.event);
    // Queued behind the failing event before the drain, so the status at the end shows that the
    // same tick went on to it.
    app.events->put({"progress", "Starting Chrome"});
    // Arranged in both cases; where no window can be made, `seen` stays false.
    const auto warning = test::answer_next_dialog(app.interp(), "OK");
    testing::internal::CaptureStderr();
    // An exception leaving drain_events() would skip the remaining events, so failures have to be
    // caught for each event inside it.
    EXPECT_NO_THROW(app.pipeline().drain_events());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(c.reported), std::string::npos) << errors;
    EXPECT_EQ(warning->seen, c.shown);
    EXPECT_FALSE(app.running);
    EXPECT_EQ(app.status_var.get(), "Starting Chrome");

    // This one is left to the timer, to show that the failure did not break the chain of ticks.
    app.events->put({"progress", "Stage 4/4: Final results are ready"});
    EXPECT_TRUE(test::handle_events_until(
        app.interp(), [&] { return app.status_var.get() == "Stage 4/4: Final results are ready"; }))
        << app.status_var.get();
  }
}

}  // namespace
}  // namespace pinemoth::app
