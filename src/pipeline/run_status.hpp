#pragma once
// The status words of runs and run records, and the callback through which a run reports its
// progress to the window.
#include <functional>
#include <string>

namespace pinemoth::pipeline {

namespace run_status {
inline constexpr const char* idle = "idle";
inline constexpr const char* running = "running";
inline constexpr const char* done = "done";
inline constexpr const char* stopped = "stopped";
inline constexpr const char* error = "error";
}  // namespace run_status

// Called synchronously on the thread that runs the pipeline, with untranslated catalog keys; an
// empty function stands for no callback. An exception it throws ends the run like a failure of
// the stage that called it.
using ProgressCallback = std::function<void(const std::string& message)>;

}  // namespace pinemoth::pipeline
