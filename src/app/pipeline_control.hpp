#pragma once
// The rules of a run's start and end that need no window.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/pipeline_events.hpp"
#include "common/json.hpp"

namespace pinemoth::free_core {
class FreeConfigStore;
class FreeDatabase;
}  // namespace pinemoth::free_core

namespace pinemoth::app {

class FreeApp;

// The catalog key of the warning that refuses a start, or nothing when a run may start: a Chrome
// path (already trimmed) must be set, exactly one account stored, and that account valid.
std::optional<std::string> start_refusal(const std::string& chrome, const common::Json& accounts);

// The validation age limit of a run: the stored `max_reel_age_hours` (168 when missing) as an
// integer, at least 100. Throws when the stored value is no whole number.
std::int64_t run_age_limit(const common::Json& validation_settings);

// The catalog key of the final status for a run's result.
std::string final_status_key(const common::Json& pipeline_result);

// What one run's worker thread needs; it holds the shared objects itself, so the window may go
// while the run goes on.
struct WorkerInputs {
  std::shared_ptr<free_core::FreeConfigStore> store;
  std::shared_ptr<free_core::FreeDatabase> db;
  std::shared_ptr<PipelineEventQueue> events;
  common::Json accounts;
  std::string chrome;
  std::filesystem::path base_dir;
};
// The worker's body: runs the pipeline and puts its progress and then one "complete" or "error"
// event on the queue.
void run_pipeline_worker(const WorkerInputs& inputs);

// The window's run control: starting a run on a worker thread after its checks, and the event pump
// that turns the worker's events into the status line, the stage, the unlocking of the pages, the
// results page and an error warning. GUI thread only.
class PipelineControl {
 public:
  explicit PipelineControl(FreeApp& window) : window_(window) {}
  PipelineControl(const PipelineControl&) = delete;
  PipelineControl& operator=(const PipelineControl&) = delete;

  // The dashboard's start button: a warning when a run may not start, else a new run.
  void start();
  // Raises the stop signal; the run then ends as stopped.
  void stop();
  // One tick of the pump: handles every waiting event, then arms the next tick. A handler that
  // fails is reported on standard error; the pump goes on with the next event.
  void drain_events();
  // Raises the stop signal and waits, at most `limit`, for the run's last event, after which the
  // run has closed its run record; blocks the GUI thread meanwhile. The events are not shown any
  // more (the window is closing). True when the run ended in time.
  bool stop_and_wait_for_end(std::chrono::milliseconds limit);
  // Appends to the log widget, when the window has one.
  void log(const common::Json& msg);

 private:
  void handle(const PipelineEvent& event);

  FreeApp& window_;
};

}  // namespace pinemoth::app
