/*
 * Finds processes through the numbered folders of /proc, matching either a piece of the command
 * line or the process group, and kills those that the command-line search finds for a profile.
 */
#include "support/processes.hpp"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/eventually.hpp"

namespace pinemoth::test {
namespace {

// Calls `visit` with the pid of every process there is.
template <typename Visit>
void for_each_process(Visit visit) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    // The whole name must be a number: "1234" is visited, while "self" parses as 0 and is passed
    // over.
    if (pid > 0 && *end == '\0') visit(pid);
  }
  ::closedir(proc);
}

}  // namespace

std::vector<long> processes_with_argument(const std::string& needle) {
  std::vector<long> found;
  for_each_process([&](long pid) {
    // A process that ended since the listing yields an empty text, which matches no needle but an
    // empty one.
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string command_line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (command_line.find(needle) != std::string::npos) found.push_back(pid);
  });
  return found;
}

std::vector<long> processes_in_group(long group) {
  std::vector<long> found;
  for_each_process([&](long pid) {
    if (::getpgid(static_cast<pid_t>(pid)) == group) found.push_back(pid);
  });
  return found;
}

void end_chromium_of_profile(const std::filesystem::path& profile) {
  for (const long pid : processes_with_argument(profile.string())) ::kill(static_cast<pid_t>(pid), SIGKILL);
  // A killed process that its parent has not yet reaped has an empty command line, so it already
  // counts as gone here.
  eventually([&] { return processes_with_argument(profile.string()).empty(); }, std::chrono::seconds(5));
}

}  // namespace pinemoth::test
