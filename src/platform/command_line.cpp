#include "platform/command_line.hpp"

#include <stdexcept>
#include <string_view>

namespace pinemoth::platform {
namespace {

bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

void append_program(std::string& line, std::string_view program) {
  if (program.find('"') != std::string_view::npos) {
    throw std::invalid_argument("a program name cannot hold a double quote: " + std::string(program));
  }
  // The program name ends at the first blank outside quotes; backslashes are taken as they stand,
  // so a folder's trailing backslash needs no doubling here.
  if (needs_quotes(program)) {
    line += '"';
    line += program;
    line += '"';
  } else {
    line += program;
  }
}

void append_argument(std::string& line, std::string_view argument) {
  if (!needs_quotes(argument)) {
    line += argument;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only when a quote follows them: then each is doubled, and the
    // quote itself gets one more.
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows the last backslashes, which must not escape it.
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::invalid_argument("a command line needs a program");
  for (const auto& argument : arguments) {
    if (argument.find('\0') != std::string::npos) {
      throw std::invalid_argument("a command line cannot hold a NUL character");
    }
  }
  std::string line;
  append_program(line, arguments.front());
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    line += ' ';
    append_argument(line, arguments[i]);
  }
  return line;
}

}  // namespace pinemoth::platform
