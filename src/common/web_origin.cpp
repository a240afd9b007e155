/*
 * Keeps one origin string for the process behind a mutex. The first call of either public function
 * initialises it from the environment, or from the default when the variable is unset or empty;
 * later environment changes have no effect.
 */
#include "common/web_origin.hpp"

#include <cstdlib>
#include <mutex>

namespace pinemoth::common {
namespace {

std::mutex origin_mutex;

std::string without_trailing_slash(std::string origin) {
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

// Callers must hold origin_mutex while they use the returned reference.
std::string& origin_value() {
  static std::string value = [] {
    const char* configured = std::getenv(instagram_origin_variable);
    return without_trailing_slash(configured != nullptr && *configured != '\0' ? configured
                                                                               : default_instagram_origin);
  }();
  return value;
}

}  // namespace

std::string instagram_origin() {
  std::lock_guard lock(origin_mutex);
  return origin_value();
}

void set_instagram_origin(std::string origin) {
  std::lock_guard lock(origin_mutex);
  origin_value() = without_trailing_slash(std::move(origin));
}

}  // namespace pinemoth::common
