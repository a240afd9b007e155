// The test Chromium of the Windows build, which runs under Wine: the Linux Chromium, started
// through a Linux launcher that Wine can start (scripts/test-windows.sh names it). The launcher
// leads a process group and writes its id into the profile; since a Windows program cannot
// signal Linux processes, the launcher is started once more to end that group.
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "chrome/local_http.hpp"
#include "platform/process.hpp"
#include "support/chromium_instance.hpp"
#include "support/processes.hpp"

namespace pinemoth::test {
namespace {

using namespace std::chrono_literals;
constexpr auto startup_limit = 60s;

int announced_port(const std::filesystem::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort");
  int port = 0;
  return in >> port ? port : 0;
}

std::filesystem::path group_file(const std::filesystem::path& profile) { return profile / "launcher.pgid"; }

}  // namespace

ChromiumInstance::ChromiumInstance(std::vector<std::string> extra_arguments, int port)
    : profile_(folder_ / "profile") {
  std::filesystem::create_directories(profile_);
  std::vector<std::string> arguments = {
      chromium_launcher(), "--remote-debugging-port=" + std::to_string(port),
      "--user-data-dir=" + profile_.string(), "--no-first-run", "--no-default-browser-check"};
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  platform::start_process(arguments);
  const auto give_up = std::chrono::steady_clock::now() + startup_limit;
  while (std::chrono::steady_clock::now() < give_up) {
    if (pid_ <= 0) {
      std::ifstream in(group_file(profile_));
      long group = 0;
      if (in >> group) pid_ = static_cast<pid_t>(group);
    }
    port_ = port != 0 ? port : announced_port(profile_);
    if (port_ != 0) {
      try {
        if (chrome::http_get("127.0.0.1", port_, "/json/version", 2s).status == 200) return;
      } catch (const std::exception&) {
      }
    }
    std::this_thread::sleep_for(100ms);
  }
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
