#pragma once
// Windows passes a program one command line, not an argument vector; the program's C runtime (or
// CommandLineToArgvW) splits it again. These rules are plain text work, so they are kept apart
// from the process code and run on every platform.
#include <string>
#include <vector>

namespace pinemoth::platform {

// Joins `arguments` into one command line that the usual Windows splitting gives back element for
// element: an element that is empty or holds a blank, a tab, a line break or a double quote is
// put in double quotes; inside them a double quote is escaped with a backslash, and so is every
// backslash that ends up right before a quote. The first element, the program, follows the
// runtime's own rule for it (quotes only, no escapes), so it cannot hold a double quote.
// Throws std::invalid_argument for an empty vector, a program with a double quote, or any element
// with a NUL character. Works on UTF-8 text: every character it looks at is ASCII.
std::string windows_command_line(const std::vector<std::string>& arguments);

}  // namespace pinemoth::platform
