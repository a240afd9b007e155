#include "app/pipeline_control.hpp"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "app/free_app.hpp"
#include "app/shell_rules.hpp"
#include "app/ui_dialogs.hpp"
#include "common/lenient.hpp"
#include "free_core/account_validation.hpp"
#include "common/cancellation.hpp"
#include "pipeline/collector_runner.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/free_database.hpp"
#include "free_core/free_validation.hpp"
#include "pipeline/pipeline_runner.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {

std::optional<std::string> start_refusal(const std::string& chrome, const common::Json& accounts) {
  if (chrome.empty()) return "Select chrome.exe in Settings first.";
  // Members of an object count like elements of an array, so {"a": {...}} is one account; a value
  // of any other type counts as none.
  const std::size_t count = accounts.is_array() || accounts.is_object() ? accounts.size() : 0;
  if (accounts.is_null() || count == 0) return "Add at least one Instagram account.";
  if (count > 1) return "The Free edition supports only one Instagram account. Remove the extra accounts first.";
  // Exactly one entry is left at this point, so taking the first one is valid for both containers.
  const common::Json& first = accounts.is_array() ? accounts[0] : accounts.begin().value();
  // An entry that is no object yields null for both fields and leaves the verdict to the
  // validator.
  const common::Json username = first.is_object() ? common::value_or_null(first, "instagram_username") : nullptr;
  const common::Json limit = first.is_object() ? common::value_or_null(first, "max_reels") : nullptr;
  const auto [ok, code] = free_core::validate_instagram_account(username, limit);
  if (ok) return std::nullopt;
  if (code == "username") return "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores.";
  return "Maximum Reels must be between 1 and 50.";
}

std::int64_t run_age_limit(const common::Json& validation_settings) {
  // The floor wins over smaller settings: a stored 24 gives 100, while 168 stays 168.
  return std::max<std::int64_t>(
      100, pipeline::FreeConfigManager(validation_settings).get_validation_max_reel_age_hours());
}

std::string final_status_key(const common::Json& pipeline_result) {
  // A result that is no object, or has no status, becomes null, matches neither text below and so
  // reads as failed.
  const common::Json status =
      pipeline_result.is_object() ? common::value_or_null(pipeline_result, "status") : common::Json(nullptr);
  if (status == "done") return "Pipeline completed";
  if (status == "stopped") return "Pipeline stopped";
  return "Pipeline failed";
}

// Everything, the reading of the settings included, happens inside the try block, because an
// exception leaving a thread's function would terminate the process. A bad age setting therefore
// reaches the window as an "error" event.
void run_pipeline_worker(const WorkerInputs& inputs) {
  try {
    pipeline::FreeCollectorRunner collector(*inputs.db);
    const std::int64_t limit = run_age_limit(inputs.store->validation());
    auto validator = std::make_shared<free_core::FreeValidationRunner>(*inputs.db, common::Json(limit));
    pipeline::FreePipelineRunner pipeline(collector, validator);
    // The progress callback holds its own share of the queue, so the queue lives as long as the
    // callback does.
    const std::shared_ptr<PipelineEventQueue> events = inputs.events;
    const common::Json result =
        pipeline.run(inputs.accounts, inputs.store->browser(), inputs.chrome, inputs.base_dir,
                     [events](const std::string& text) { events->put({"progress", text}); });
    inputs.events->put({"complete", result});
  } catch (const std::exception& error) {
    inputs.events->put({"error", std::string(error.what())});
  } catch (...) {
    inputs.events->put({"error", std::string("Unknown error")});
  }
}

// The checks come before the first change, so a refused start leaves the collected data and the
// window's state untouched.
void PipelineControl::start() {
  FreeApp& app = window_;
  if (app.running) return;
  const common::Json accounts = app.store->collectors();
  const std::string chrome(common::trim_white_space(app.chrome_var.get()));
  if (const auto refusal = start_refusal(chrome, accounts)) {
    show_localized_warning(app, i18n::translate(*refusal, app.lang, i18n::ApplyBidi::no), app.lang);
    return;
  }
  app.db->clear_collection_data();
  // Set before the thread exists, so that a second click returns at the top until the end event
  // resets it.
  app.running = true;
  if (app.start_btn && app.start_btn->exists()) app.start_btn->configure({"-state", "disabled"});
  app.shell().set_restricted_navigation(true);
  app.status_var.set(app.tr("Pipeline running…"));
  log(app.tr("Pipeline started"));
  // Each run gets its own queue, so events left over from an earlier run cannot be taken for this
  // one's. It must be in place before the worker copies the pointer.
  app.events = std::make_shared<PipelineEventQueue>();
  // A daemon thread: the process may end without waiting for it.
  std::thread(run_pipeline_worker,
              WorkerInputs{app.store, app.db, app.events, accounts, chrome, app.folders.app_data_dir})
      .detach();
}

void PipelineControl::stop() {
  common::request_stop();
  window_.status_var.set(window_.tr("Stop requested…"));
}

// Polls about every 20 ms and discards progress events on the way. The queue is emptied before the
// deadline is tested, so an end event that is already waiting counts even with a limit of zero.
bool PipelineControl::stop_and_wait_for_end(std::chrono::milliseconds limit) {
  common::request_stop();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    while (const auto event = window_.events->get_nowait()) {
      if (event->kind == "complete" || event->kind == "error") return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PipelineControl::log(const common::Json& msg) {
  const std::string text =
      i18n::translate(msg.is_string() ? msg.get<std::string>() : common::text_form(msg), window_.lang);
  // The log widget belongs to a page that may not be showing, in which case the line is dropped.
  const std::optional<tk::Widget>& widget = window_.log;
  if (!widget || !widget->exists()) return;
  // Tk ignores inserts into a disabled text widget, so it is enabled just for the insert and then
  // locked again against typing.
  widget->configure({"-state", "normal"});
  widget->call({"insert", "end", text + "\n"});
  widget->call({"see", "end"});
  widget->configure({"-state", "disabled"});
}

void PipelineControl::drain_events() {
  FreeApp& app = window_;
  // A failing handler (a page that cannot be built, a warning that cannot be shown) costs its own
  // event only: the failure is reported as any error that escapes an action is, the queue is emptied
  // and the next tick is armed all the same. The next tick is armed only at the end, so ticks never
  // overlap while a handler's dialog runs its own event loop.
  while (auto event = app.events->get_nowait()) {
    const std::string context = "while the window handled the run's " + event->kind + " event";
    try {
      handle(*event);
    } catch (const std::exception& error) {
      app.interp().background_error(error.what(), context);
    } catch (...) {
      app.interp().background_error("Unknown error", context);
    }
  }
  if (!app.destroyed()) app.interp().after(FreeApp::PUMP_INTERVAL_MS, [this] { drain_events(); });
}

void PipelineControl::handle(const PipelineEvent& event) {
  FreeApp& app = window_;
  if (event.kind == "progress") {
    const std::string text = event.payload.is_string() ? event.payload.get<std::string>() : "";
    app.status_var.set(app.tr(text));
    log(text);
    app.stage_index = stage_for_progress(text);
  } else if (event.kind == "complete") {
    // A "complete" event also carries stopped and failed results; the payload's status decides
    // which text is shown.
    app.running = false;
    app.shell().set_restricted_navigation(false);
    app.stage_index = 4;
    const std::string status = app.tr(final_status_key(event.payload));
    app.status_var.set(status);
    log(status);
    app.show_results();
  } else if (event.kind == "error") {
    const std::string text = event.payload.is_string() ? event.payload.get<std::string>() : "";
    // The run state and the navigation are released before the warning, so they are already reset
    // while the dialog is open.
    app.running = false;
    app.shell().set_restricted_navigation(false);
    app.status_var.set(app.tr("Pipeline failed"));
    log("ERROR: " + text);
    show_localized_warning(app, text, app.lang, "خطا");
    if (app.start_btn && app.start_btn->exists()) app.start_btn->configure({"-state", "normal"});
  }
}

}  // namespace pinemoth::app
