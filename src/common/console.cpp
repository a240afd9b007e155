/*
 * Sends blocks of lines to the newest live ConsoleCapture, or to standard output when there is
 * none. The other writers here all end in write_console_block, which holds the console lock while
 * it picks the target and writes. Captures are chained through previous_, so they must be
 * destroyed in reverse order of creation.
 */
#include "common/console.hpp"

#include <cstdio>

namespace pinemoth::common {
namespace {

std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

ConsoleCapture* active_capture = nullptr;  // guarded by console_mutex()

const std::string& frame_rule() {
  static const std::string rule(60, '=');
  return rule;
}

}  // namespace

void write_console_block(const std::vector<std::string>& lines) {
  std::lock_guard lock(console_mutex());
  if (active_capture != nullptr) {
    // Taken after the console lock; lines() takes only this one, so reading a capture doesn't hold
    // up printing to standard output.
    std::lock_guard capture_lock(active_capture->mutex_);
    active_capture->lines_.insert(active_capture->lines_.end(), lines.begin(), lines.end());
    return;
  }
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += '\n';
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void write_console_line(std::string_view line) { write_console_block({std::string(line)}); }

void console_empty_line() { write_console_line(""); }

void console_frame_line() { write_console_line(frame_rule()); }

void console_banner(std::string_view title) {
  write_console_block({"", frame_rule(), std::string(title), frame_rule()});
}

ConsoleCapture::ConsoleCapture() {
  std::lock_guard lock(console_mutex());
  previous_ = active_capture;
  active_capture = this;
}

ConsoleCapture::~ConsoleCapture() {
  std::lock_guard lock(console_mutex());
  active_capture = previous_;
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string ConsoleCapture::text() const {
  std::string out;
  // lines() returns a copy and locks mutex_ itself, so locking it here too would deadlock.
  for (const auto& line : lines()) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace pinemoth::common
