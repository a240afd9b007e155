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
  const std::size_t count = accounts.is_array() || accounts.is_object() ? accounts.size() : 0;
  if (accounts.is_null() || count == 0) return "Add at least one Instagram account.";
  if (count > 1) return "The Free edition supports only one Instagram account. Remove the extra accounts first.";
  const common::Json& first = accounts.is_array() ? accounts[0] : accounts.begin().value();
  const common::Json username = first.is_object() ? common::value_or_null(first, "instagram_username") : nullptr;
  const common::Json limit = first.is_object() ? common::value_or_null(first, "max_reels") : nullptr;
  const auto [ok, code] = free_core::validate_instagram_account(username, limit);
  if (ok) return std::nullopt;
  if (code == "username") return "Invalid Instagram username. Use 1–30 letters, numbers, periods or underscores.";
  return "Maximum Reels must be between 1 and 50.";
}

std::int64_t run_age_limit(const common::Json& validation_settings) {
  return std::max<std::int64_t>(
      100, pipeline::FreeConfigManager(validation_settings).get_validation_max_reel_age_hours());
}

std::string final_status_key(const common::Json& pipeline_result) {
  const common::Json status =
      pipeline_result.is_object() ? common::value_or_null(pipeline_result, "status") : common::Json(nullptr);
  if (status == "done") return "Pipeline completed";
  if (status == "stopped") return "Pipeline stopped";
  return "Pipeline failed";
}

void run_pipeline_worker(const WorkerInputs& inputs) {
  try {
    pipeline::FreeCollectorRunner collector(*inputs.db);
    const std::int64_t limit = run_age_limit(inputs.store->validation());
    auto validator = std::make_shared<free_core::FreeValidationRunner>(*inputs.db, common::Json(limit));
    pipeline::FreePipelineRunner pipeline(collector, validator);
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

void FreeApp::start_pipeline() {
  if (running) return;
  const common::Json accounts = store->collectors();
  const std::string chrome(common::trim_white_space(chrome_var.get()));
  if (const auto refusal = start_refusal(chrome, accounts)) {
    show_localized_warning(*this, tr(*refusal), lang);
    return;
  }
  db->clear_collection_data();
  running = true;
  if (start_btn && start_btn->exists()) start_btn->configure({"-state", "disabled"});
  _set_restricted_navigation(true);
  status_var.set(tr("Pipeline running…"));
  _log(tr("Pipeline started"));
  events = std::make_shared<PipelineEventQueue>();
  // A daemon thread: the process may end without waiting for it.
  std::thread(run_pipeline_worker, WorkerInputs{store, db, events, accounts, chrome, folders.app_data_dir}).detach();
}

void FreeApp::stop_pipeline() {
  common::request_stop();
  status_var.set(tr("Stop requested…"));
}

void FreeApp::_log(const common::Json& msg) {
  const std::string text = i18n::translate(msg.is_string() ? msg.get<std::string>() : common::text_form(msg), lang);
  if (!log || !log->exists()) return;
  log->configure({"-state", "normal"});
  log->call({"insert", "end", text + "\n"});
  log->call({"see", "end"});
  log->configure({"-state", "disabled"});
}

void FreeApp::_drain_events() {
  // The next tick is armed before a handler runs, so a failing handler (a page that cannot be
  // built) costs that one event, not the pump: the rest of the queue waits for the next tick.
  const auto rearm = [this] {
    if (!destroyed()) interp().after(PUMP_INTERVAL_MS, [this] { _drain_events(); });
  };
  while (auto event = events->get_nowait()) {
    if (event->kind == "progress") {
      const std::string text = event->payload.is_string() ? event->payload.get<std::string>() : "";
      status_var.set(tr(text));
      _log(text);
      stage_index = stage_for_progress(text);
    } else if (event->kind == "complete") {
      running = false;
      _set_restricted_navigation(false);
      stage_index = 4;
      const std::string status = tr(final_status_key(event->payload));
      status_var.set(status);
      _log(status);
      try {
        show_results();
      } catch (...) {
        rearm();
        throw;
      }
    } else if (event->kind == "error") {
      const std::string text = event->payload.is_string() ? event->payload.get<std::string>() : "";
      running = false;
      _set_restricted_navigation(false);
      status_var.set(tr("Pipeline failed"));
      _log("ERROR: " + text);
      show_localized_warning(*this, i18n::display_text(text, lang), lang, "خطا");
      if (start_btn && start_btn->exists()) start_btn->configure({"-state", "normal"});
    }
  }
  rearm();
}

}  // namespace pinemoth::app
