// The test Chromium of the Windows build, which runs under Wine: the Linux Chromium, started
// through a Linux launcher that Wine can start (scripts/test-windows.sh names it). The launcher
// leads a process group and writes its id into the profile; since a Windows program cannot
// signal Linux processes, the launcher is started once more to end that group.
#include <fstream>
#include <stdexcept>

#include "platform/process.hpp"
#include "support/chromium_instance.hpp"
#include "support/chromium_startup.hpp"
#include "support/processes.hpp"

namespace pinemoth::test {
namespace {

std::filesystem::path group_file(const std::filesystem::path& profile) { return profile / "launcher.pgid"; }

}  // namespace

ChromiumInstance::ChromiumInstance(std::vector<std::string> extra_arguments, int port)
    : profile_(folder_ / "profile") {
  std::filesystem::create_directories(profile_);
  platform::start_process(chromium_arguments(profile_, port, extra_arguments));
  port_ = wait_until_answering(profile_, port, [&] {
    if (pid_ > 0) return;
    std::ifstream in(group_file(profile_));
    long group = 0;
    if (in >> group) pid_ = static_cast<pid_t>(group);
  });
  if (port_ != 0) return;
  kill();
  throw std::runtime_error("Chromium did not answer on its debugging port in time");
}

ChromiumInstance::~ChromiumInstance() { kill(); }

void ChromiumInstance::kill() {
  end_chromium_of_profile(profile_);
  pid_ = -1;
}

std::vector<pid_t> ChromiumInstance::live_processes() const {
  std::vector<pid_t> found;
  if (pid_ <= 0) return found;
  for (const long pid : processes_in_group(pid_)) found.push_back(static_cast<pid_t>(pid));
  return found;
}

}  // namespace pinemoth::test
