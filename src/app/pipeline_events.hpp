#pragma once
// What a pipeline worker tells the main window: events on an unbounded queue that the worker puts
// into and the window's event pump takes from without waiting.
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace pinemoth::app {

// kind "progress" (payload: the pipeline's untranslated text), "complete" (payload: the
// PipelineResult) or "error" (payload: the exception's text).
struct PipelineEvent {
  std::string kind;
  common::Json payload;
};

class PipelineEventQueue {
 public:
  void put(PipelineEvent event);
  // The oldest event, or nothing when the queue is empty; never waits.
  std::optional<PipelineEvent> get_nowait();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<PipelineEvent> events_;
};

}  // namespace pinemoth::app
