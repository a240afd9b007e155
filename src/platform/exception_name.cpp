#include "platform/exception_name.hpp"

// The C++ ABI of g++ (on Linux and in mingw-w64 alike) names the exception being handled.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace pinemoth::platform {

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : type->name();
}

}  // namespace pinemoth::platform
