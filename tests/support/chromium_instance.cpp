/*
 * Runs a browser as the leader of its own process group and ends that group as a whole. The
 * constructor forks, waits for an answer, then keeps the port or throws. kill() and
 * live_processes() go by pid_, which is the child's id and the group's at once, and -1 when there
 * is nothing to end.
 */
#include "support/chromium_instance.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/chromium_startup.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"

namespace pinemoth::test {

using namespace std::chrono_literals;

ChromiumInstance::ChromiumInstance(std::vector<std::string> extra_arguments, int port)
    : profile_(folder_ / "profile") {
  std::filesystem::create_directories(profile_);
  std::vector<std::string> arguments = chromium_arguments(profile_, port, extra_arguments);
  // These pointers lead into the strings of `arguments`, which must stay unchanged until execv.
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

  port_ = wait_until_answering(profile_, port, [&] {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its id may pass to another process.
      pid_ = -1;
      throw std::runtime_error("Chromium ended at start-up (is the chromium package installed?)");
    }
  });
  if (port_ != 0) return;
  // No destructor runs for a constructor that throws, so the group has to be ended here.
  kill();
  throw std::runtime_error("Chromium did not answer on its debugging port in time");
}

ChromiumInstance::~ChromiumInstance() { kill(); }

void ChromiumInstance::kill() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // The rest of the group are not our children; wait briefly until the kernel has removed them.
  (void)eventually([this] { return live_processes().empty(); }, 5s);
  // Cleared only after the wait above, since live_processes() finds nothing without a group id.
  pid_ = -1;
}

std::vector<pid_t> ChromiumInstance::live_processes() const {
  std::vector<pid_t> found;
  if (pid_ <= 0) return found;
  for (const long pid : processes_in_group(pid_)) found.push_back(static_cast<pid_t>(pid));
  return found;
}

}  // namespace pinemoth::test
