/*
 * Builds its texts and results from the arguments alone; deciding which case applies is left to
 * the caller.
 */
#include "platform/process_reports.hpp"

#include <sstream>

namespace pinemoth::platform::detail {

std::string seconds_text(std::chrono::milliseconds limit) {
  std::ostringstream text;
  // Dividing as double keeps the fraction, and the stream prints no trailing zeros: 1500 ms gives
  // "1.5 seconds", 2000 ms "2 seconds".
  text << static_cast<double>(limit.count()) / 1000.0 << " seconds";
  return text.str();
}

TreeEndResult no_such_process(std::int64_t pid) {
  TreeEndResult result;
  result.exit_status = 128;
  result.error_output = "ERROR: The process \"" + std::to_string(pid) + "\" not found.";
  return result;
}

TreeEndResult refused_own_process(std::int64_t pid) {
  TreeEndResult result;
  result.exit_status = 1;
  result.error_output = "ERROR: The process with PID " + std::to_string(pid) + " is this program itself.";
  return result;
}

}  // namespace pinemoth::platform::detail
