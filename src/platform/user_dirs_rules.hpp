#pragma once
// Where the Windows half finds the per-user folders, as plain work on the environment's values, so
// that the order of the fallbacks runs, and is tested, on every platform.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pinemoth::platform::detail {

// Reads an environment variable: its value, or none when it is unset or empty.
using VariableReader = std::function<std::optional<std::wstring>(const wchar_t* name)>;

// The folder under which Windows programs keep their per-user data: LOCALAPPDATA as it stands,
// whether or not it exists; otherwise AppData\Local in the user's home folder, which is
// USERPROFILE, else HOMEDRIVE followed by HOMEPATH (both set), else `current_folder()`.
std::wstring windows_local_app_data(const VariableReader& variable, const std::function<std::wstring()>& current_folder);

}  // namespace pinemoth::platform::detail
