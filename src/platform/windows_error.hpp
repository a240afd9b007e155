#pragma once
// The system's own text for a Windows error code, for the errors that the Windows half raises.
// Only the *_windows.cpp files use it.
#include <string>

namespace pinemoth::platform::detail {

// The message that Windows has for `error` (a GetLastError() value), without its line break;
// "system error N" when it has none.
std::string system_error_text(unsigned long error);

}  // namespace pinemoth::platform::detail
