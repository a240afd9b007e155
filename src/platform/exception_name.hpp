#pragma once
// The readable name of an exception's type, for messages about an error that is no std::exception.
#include <string>

namespace pinemoth::platform {

// The name of the type of the exception being handled, e.g. "std::out_of_range" (the compiler's
// own name where it cannot be made readable); "unknown" outside a handler.
std::string current_exception_type_name();

}  // namespace pinemoth::platform
