#include "chrome/chrome_manager.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "chrome/local_http.hpp"
#include "common/console.hpp"
#include "common/lenient.hpp"
#include "platform/utf8_path.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto probe_limit = 2s;
constexpr auto pause_between_probes = 1s;
constexpr auto tree_end_limit = 15s;
constexpr auto wait_after_terminate = 5s;
constexpr auto pause_before_cache_clean_up = 1s;

// Only caches: cookies, logins, local storage and preferences live beside them and must stay.
constexpr std::array<std::string_view, 6> cache_folder_names = {
    "Cache", "Code Cache", "GPUCache", "ShaderCache", "GrShaderCache", "CacheStorage"};

bool is_cache_folder_name(const std::string& name) {
  return std::find(cache_folder_names.begin(), cache_folder_names.end(), name) != cache_folder_names.end();
}

}  // namespace

// Members are initialised in the order of their declaration, so `browser_config` must stay
// declared before `debug_port`, `profile_path` and `name`: their lookups read the member, not the
// moved-from parameter.
ChromeManager::ChromeManager(common::Json browser_config_value, std::string chrome_path_value,
                             double startup_timeout_value)
    : browser_config(std::move(browser_config_value)),
      chrome_path(std::move(chrome_path_value)),
      startup_timeout(startup_timeout_value),
      debug_port(browser_config.at("debug_port")),
      profile_path(common::text_form(browser_config.at("profile_path"))),
      name(common::text_form(browser_config.at("name"))) {}

std::string ChromeManager::port_text() const { return common::text_form(debug_port); }

std::string ChromeManager::get_cdp_url() const { return "http://127.0.0.1:" + port_text(); }

bool ChromeManager::is_cdp_ready() const {
  // The port goes into the address as written, so only a text of plain digits names a port.
  const std::string port = port_text();
  // At most five digits keep std::stoi from overflowing, and the range check does the rest:
  // "99999" converts but is refused, while "92a" or an empty text gives 0 and is refused too.
  const bool digits_only = !port.empty() && port.size() <= 5 &&
                           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int port_number = digits_only ? std::stoi(port) : 0;
  if (port_number < 1 || port_number > 65535) return false;
  try {
    // A refused connection or a timeout is normal while the browser is still starting, so it
    // counts as not ready.
    return http_get("127.0.0.1", port_number, "/json", probe_limit).status == 200;
  } catch (const std::exception&) {
    return false;
  }
}

bool ChromeManager::start_chrome() {
  if (is_cdp_ready()) {
    common::write_console_block({"", name + " already running", "Debug Port: " + port_text()});
    return true;
  }

  std::vector<std::string> arguments = {
      chrome_path,
      "--remote-debugging-port=" + port_text(),
      "--user-data-dir=" + profile_path,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-popup-blocking",
      // A run goes on while the user covers or minimises this Chrome: its windows are not taken
      // for hidden when covered, and its pages' timers and renderers are not slowed down in the
      // background. (The DevTools client also keeps a tab it drives rendering as if in front.)
      "--disable-backgrounding-occluded-windows",
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
  };
  // Chromium refuses to run as the superuser with its sandbox on.
  if (platform::runs_as_root()) arguments.push_back("--no-sandbox");

  const std::string rule(60, '=');
  common::write_console_block({"", rule, "Starting Chrome", "Name: " + name, "Debug Port: " + port_text(), rule});

  try {
    process = platform::start_process(arguments);
    started_by_manager = true;
  } catch (const std::exception& error) {
    common::write_console_block({"Chrome start failed:", error.what()});
    return false;
  }
  return wait_until_ready();
}

bool ChromeManager::wait_until_ready() {
  const auto started = std::chrono::steady_clock::now();
  const auto limit = std::chrono::duration<double>(startup_timeout);
  // The limit is checked only between rounds, and a round can take a 2 second probe and a 1 second
  // pause, so 30 seconds may stretch to nearly 33. The probe precedes the check of the process, so
  // an endpoint that answers wins even if the launched process has ended.
  while (std::chrono::steady_clock::now() - started < limit) {
    if (is_cdp_ready()) {
      common::console_line("Chrome CDP ready");
      return true;
    }
    // A started program that has already ended (no Chrome at that path) will never answer.
    if (process && process->has_ended()) {
      common::console_line("Chrome process ended before CDP was ready");
      return false;
    }
    std::this_thread::sleep_for(pause_between_probes);
  }
  common::console_line("Chrome CDP startup timeout");
  return false;
}

bool ChromeManager::clear_chrome_cache() {
  const fs::path profile = platform::utf8_path(profile_path);
  if (!fs::is_directory(profile)) return false;
  common::console_line("Clearing Chrome cache for owned profile...");

  int failures = 0;
  // The default options do not follow links to folders, so nothing outside the profile is
  // reached; a link named like a cache folder is not a folder and stays too.
  for (auto entry = fs::recursive_directory_iterator(profile); entry != fs::recursive_directory_iterator();
       ++entry) {
    if (!fs::is_directory(entry->symlink_status())) continue;
    if (!is_cache_folder_name(entry->path().filename().string())) continue;
    // With an error code, a file still in use does not throw: the failure is counted and the walk
    // goes on to the other folders.
    std::error_code removal_error;
    fs::remove_all(entry->path(), removal_error);
    if (removal_error) ++failures;
    // This folder may no longer exist, so the iterator must not step into it. Folders of other
    // names are entered, which finds caches at deeper levels too.
    entry.disable_recursion_pending();
  }
  return failures == 0;
}

bool ChromeManager::terminate_pid(std::int64_t pid) {
  if (pid == 0) return false;
  common::console_line("Terminating Chrome PID:", pid);
  try {
    const auto result = platform::end_process_tree(pid, tree_end_limit);
    if (result.exit_status == 0) return true;
    common::write_console_block({"taskkill failed:", result.output, result.error_output});
    return false;
  } catch (const std::exception& error) {
    common::write_console_block({"Chrome termination failed:", error.what()});
    return false;
  }
}

bool ChromeManager::close_chrome() {
  if (!process || !started_by_manager) {
    common::console_line("Chrome was not started by this manager; leaving it open.");
    return false;
  }
  const std::int64_t pid = process->pid();
  if (pid == 0) {
    process.reset();
    started_by_manager = false;
    return false;
  }

  try {
    // Success means that the process had already ended, that its tree was ended with status 0, or,
    // failing that, that the process alone was terminated and the 5 second wait did not throw.
    bool closed = process->has_ended();
    if (!closed) closed = platform::end_process_tree(pid, tree_end_limit).exit_status == 0;
    if (!closed) {
      try {
        process->terminate();
        process->wait(wait_after_terminate);
        closed = true;
      } catch (const std::exception&) {
        closed = false;
      }
    }
    // Ownership goes even when the browser could not be ended, so a second call leaves it alone.
    process.reset();
    started_by_manager = false;
    if (closed) {
      // Files may stay locked for a moment after the processes end, and the pause gives the
      // removal a better chance to reach them.
      std::this_thread::sleep_for(pause_before_cache_clean_up);
      clear_chrome_cache();
    }
    return closed;
  } catch (const std::exception& error) {
    common::console_line("Owned Chrome close failed:", error.what());
    process.reset();
    started_by_manager = false;
    return false;
  }
}

}  // namespace pinemoth::chrome
