/*
 * Carries events from the worker to the window in first-in, first-out order, with one mutex
 * guarding every access to the deque.
 */
#include "app/pipeline_events.hpp"

namespace pinemoth::app {

void PipelineEventQueue::put(PipelineEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

std::optional<PipelineEvent> PipelineEventQueue::get_nowait() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  // Moved out first, because pop_front destroys the element.
  PipelineEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

bool PipelineEventQueue::empty() const {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

}  // namespace pinemoth::app
