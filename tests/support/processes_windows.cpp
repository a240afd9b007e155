// Under Wine the Linux root is drive Z:, so the Linux processes that Wine starts (Chromium, through
// the launcher) are found in its /proc; on Windows itself there is no such folder, and none is found.
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"
#include "support/wine/linux_paths.hpp"

namespace pinemoth::test {
namespace {

const std::filesystem::path linux_processes = "Z:/proc";

template <typename Visit>
void for_each_process(Visit visit) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(linux_processes, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    visit(std::stol(name), entry->path());
  }
}

std::string content_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path group_file(const std::filesystem::path& profile) { return profile / "launcher.pgid"; }

}  // namespace

std::vector<long> processes_with_argument(const std::string& needle) {
  // The launcher hands Chromium its Windows paths in their Linux form.
  const std::string linux_needle = wine::to_linux(needle);
  std::vector<long> found;
  for_each_process([&](long pid, const std::filesystem::path& folder) {
    if (content_of(folder / "cmdline").find(linux_needle) != std::string::npos) found.push_back(pid);
  });
  return found;
}

std::vector<long> processes_in_group(long group) {
  std::vector<long> found;
  for_each_process([&](long pid, const std::filesystem::path& folder) {
    // "pid (name) state parent group ...", where the name may hold spaces and brackets.
    const std::string stat = content_of(folder / "stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    long parent = 0;
    long its_group = 0;
    if (fields >> state >> parent >> its_group && its_group == group) found.push_back(pid);
  });
  return found;
}

// A Windows program cannot signal a Linux process: the launcher, started once more, ends the group
// that it made for Chromium and removes its file once the group is gone.
void end_chromium_of_profile(const std::filesystem::path& profile) {
  if (!std::filesystem::exists(group_file(profile))) return;
  platform::start_process({chromium_launcher(), "--end-group=" + profile.string()});
  eventually([&] { return !std::filesystem::exists(group_file(profile)); }, std::chrono::seconds(15));
}

}  // namespace pinemoth::test
