#include "common/cancellation.hpp"

#include <atomic>

namespace pinemoth::common {
namespace {

// Constant-initialised, so it is lowered before any code of the process runs.
std::atomic<bool> stop_event{false};

}  // namespace

void request_stop() { stop_event.store(true); }

void clear_stop() { stop_event.store(false); }

bool stop_requested() { return stop_event.load(); }

}  // namespace pinemoth::common
