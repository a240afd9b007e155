/*
 * Builds the command line of a test's Chromium and polls until its debugging port gives status 200
 * over HTTP. Each look runs the caller's hook first, then settles the port, then asks it.
 */
#include "support/chromium_startup.hpp"

#include <chrono>
#include <fstream>

#include "chrome/local_http.hpp"
#include "support/chromium_instance.hpp"
#include "support/eventually.hpp"

namespace pinemoth::test {
namespace {

using namespace std::chrono_literals;
constexpr auto startup_limit = 60s;

// Chromium writes its debugging port as the first line of this file once it listens.
int announced_port(const std::filesystem::path& profile) {
  std::ifstream in(profile / "DevToolsActivePort");
  int port = 0;
  // A missing or still empty file gives 0, which the wait takes as not announced yet.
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

int wait_until_answering(const std::filesystem::path& profile, int port, const std::function<void()>& each_look) {
  int answering = 0;
  const bool answered = eventually([&] {
    // Outside the try below, so that an exception from the hook ends the wait instead of counting
    // as no answer.
    each_look();
    answering = port != 0 ? port : announced_port(profile);
    if (answering == 0) return false;
    try {
      return chrome::http_get("127.0.0.1", answering, "/json/version", 2s).status == 200;
    } catch (const std::exception&) {
      return false;
    }
  }, startup_limit);
  // After a timeout `answering` may still hold the last port tried, so it counts only with
  // `answered`.
  return answered ? answering : 0;
}

}  // namespace pinemoth::test
