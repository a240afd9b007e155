#include "support/chromium_instance.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "chrome/local_http.hpp"
#include "support/processes.hpp"

namespace pinemoth::test {

namespace {

using namespace std::chrono_literals;
constexpr auto startup_limit = 60s;

// Chromium writes its debugging port as the first line of this file once it listens.
int announced_port(const std::filesystem::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort");
  int port = 0;
  return in >> port ? port : 0;
}

}  // namespace

ChromiumInstance::ChromiumInstance(std::vector<std::string> extra_arguments, int port)
    : profile_(folder_ / "profile") {
  std::filesystem::create_directories(profile_);
  std::vector<std::string> arguments = {
      chromium_launcher(), "--remote-debugging-port=" + std::to_string(port),
      "--user-data-dir=" + profile_.string(), "--no-first-run", "--no-default-browser-check"};
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    const int null_device = ::open("/dev/null", O_RDWR);
    ::dup2(null_device, STDOUT_FILENO);
    ::dup2(null_device, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);  // also here, so that kill() finds the group whoever runs first

  const auto give_up = std::chrono::steady_clock::now() + startup_limit;
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("Chromium ended at start-up (is the chromium package installed?)");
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
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // The rest of the group are not our children; wait briefly until the kernel has removed them.
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (!live_processes().empty() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(20ms);
  pid_ = -1;
}

std::vector<pid_t> ChromiumInstance::live_processes() const {
  std::vector<pid_t> found;
  if (pid_ <= 0) return found;
  for (const long pid : processes_in_group(pid_)) found.push_back(static_cast<pid_t>(pid));
  return found;
}

}  // namespace pinemoth::test
