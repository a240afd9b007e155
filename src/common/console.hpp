#pragma once
// Console diagnostics: English lines on standard output. A line that carries values is its label
// and each value joined by one blank; a banner is an empty line, 60 "=", the title and 60 "=".
// Each line (and each banner) is written whole under one lock, since the main thread and a run's
// worker thread both print.
#include <concepts>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/lenient.hpp"

namespace pinemoth::common {

inline std::string console_text(std::string_view text) { return std::string(text); }
inline std::string console_text(const char* text) { return text; }
inline std::string console_text(const std::string& text) { return text; }
inline std::string console_text(bool value) { return value ? "True" : "False"; }
inline std::string console_text(double value) { return decimal_text(value); }
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string console_text(T value) { return std::to_string(value); }
inline std::string console_text(const Json& value) { return text_form(value); }

// Writes one complete line (a line break is added).
void write_console_line(std::string_view line);
// Writes several lines as one block, so that no other thread's line falls between them.
void write_console_block(const std::vector<std::string>& lines);

template <typename... Values>
void console_line(std::string_view label, const Values&... values) {
  std::string line(label);
  ((line += ' ', line += console_text(values)), ...);
  write_console_line(line);
}

void console_empty_line();
// A line of 60 "=", the frame of banners; for sections that frame more than one line.
void console_frame_line();
void console_banner(std::string_view title);

// While alive, console output goes into this object instead of standard output (for tests).
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::vector<std::string> lines() const;
  std::string text() const;  // every line, each followed by "\n"

 private:
  friend void write_console_block(const std::vector<std::string>& lines);
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  ConsoleCapture* previous_;
};

}  // namespace pinemoth::common
