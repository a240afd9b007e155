/*
 * Builds Chromium's command line and waits for its debugging port to answer. With port 0 the
 * number is first read from the profile folder, where Chromium announces it.
 */
#include "support/chromium_startup.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "chrome/local_http.hpp"
#include "support/chromium_instance.hpp"

namespace pinemoth::test {
namespace {

using namespace std::chrono_literals;
constexpr auto startup_limit = 60s;

// Chromium writes its debugging port as the first line of this file once it listens.
int announced_port(const std::filesystem::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort");
  int port = 0;
  // 0 stands for not known yet, whether the file is missing or holds no number.
  return in >> port ? port : 0;
}

}  // namespace

std::vector<std::string> chromium_arguments(const std::filesystem::path& profile, int port,
                                            const std::vector<std::string>& extra_arguments) {
  std::vector<std::string> arguments = {
      chromium_launcher(), "--remote-debugging-port=" + std::to_string(port),
      "--user-data-dir=" + profile.string(), "--no-first-run", "--no-default-browser-check"};
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  return arguments;
}

// Returns the port that answered, or 0 when time runs out. each_look runs first in each round and
// outside the try, so an exception from it ends the wait and reaches the caller.
int wait_until_answering(const std::filesystem::path& profile, int port, const std::function<void()>& each_look) {
  const auto give_up = std::chrono::steady_clock::now() + startup_limit;
  while (std::chrono::steady_clock::now() < give_up) {
    each_look();
    if (const int answering = port != 0 ? port : announced_port(profile); answering != 0) {
      try {
        // A refused connection is normal during start-up, so errors here only lead to another
        // round.
        if (chrome::http_get("127.0.0.1", answering, "/json/version", 2s).status == 200) return answering;
      } catch (const std::exception&) {
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  return 0;
}

}  // namespace pinemoth::test
