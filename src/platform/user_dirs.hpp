#pragma once
#include <filesystem>

namespace pinemoth::platform {

// The folder under which programs keep their per-user data: LOCALAPPDATA when it is set and not
// empty; otherwise the platform's own per-user data folder (on Windows AppData\Local of the home
// folder; elsewhere $XDG_DATA_HOME when set and not empty, else ~/.local/share).
std::filesystem::path local_app_data_dir();

// The folder of the running executable.
std::filesystem::path executable_dir();

}  // namespace pinemoth::platform
