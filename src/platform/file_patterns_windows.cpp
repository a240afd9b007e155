/*
 * Supplies the Windows dialog filters as static string literals.
 */
#include "platform/file_patterns.hpp"

namespace pinemoth::platform {

const char* executable_file_pattern() { return "*.exe"; }
// On Windows this matches names without a dot too.
const char* any_file_pattern() { return "*.*"; }

}  // namespace pinemoth::platform
