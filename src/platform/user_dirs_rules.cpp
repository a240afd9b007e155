/*
 * Falls through the environment's values in order, asking for the current folder only when none of
 * them settles the home folder.
 */
#include "platform/user_dirs_rules.hpp"

namespace pinemoth::platform::detail {
namespace {

std::wstring home_folder(const VariableReader& variable, const std::function<std::wstring()>& current_folder) {
  if (auto profile = variable(L"USERPROFILE")) return *profile;
  const auto drive = variable(L"HOMEDRIVE");
  const auto path = variable(L"HOMEPATH");
  if (drive && path) return *drive + *path;
  return current_folder();
}

}  // namespace

std::wstring windows_local_app_data(const VariableReader& variable, const std::function<std::wstring()>& current_folder) {
  if (auto local = variable(L"LOCALAPPDATA")) return *local;
  std::wstring folder = home_folder(variable, current_folder);
  // Adds a separator only where one is missing: `C:\Users\x` gains one, `C:\` does not, and an
  // empty home gives the relative `AppData\Local`.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder + L"AppData\\Local";
}

}  // namespace pinemoth::platform::detail
