/*
 * Works out the per-user and executable folders from the environment, the user database and /proc,
 * creating none of them.
 */
#include "platform/user_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace pinemoth::platform {
namespace {

const char* non_empty_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path home_dir() {
  if (const char* home = non_empty_variable("HOME")) return home;
  // getpwuid returns null when the real user id has no entry.
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path local_app_data_dir() {
  if (const char* local = non_empty_variable("LOCALAPPDATA")) return local;
  if (const char* xdg = non_empty_variable("XDG_DATA_HOME")) return xdg;
  return home_dir() / ".local" / "share";
}

std::filesystem::path executable_dir() {
  // The kernel keeps this link to the running binary; read_symlink throws when it cannot be read.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace pinemoth::platform
