#include "support/processes.hpp"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pinemoth::test {

std::vector<long> processes_with_argument(const std::string& needle) {
  std::vector<long> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream file(std::string("/proc/") + item->d_name + "/cmdline", std::ios::binary);
    const std::string command_line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (command_line.find(needle) != std::string::npos) found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

}  // namespace pinemoth::test
