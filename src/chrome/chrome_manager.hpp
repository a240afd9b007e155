#pragma once
// The process of the dedicated Chrome: started with remote debugging and its own profile, or
// found already answering on the port; probed until its DevTools endpoint answers; and closed
// only when this very object started it, after which the profile's caches are removed. It never
// ends a Chrome that was running before, and never ends processes by name.
#include <memory>
#include <string>

#include "chrome/chrome_ops.hpp"
#include "common/json.hpp"
#include "platform/process.hpp"

namespace pinemoth::chrome {

class ChromeManager : public ChromeManagerOps {
 public:
  // `browser_config` must hold `debug_port`, `profile_path` and `name`; a missing key throws
  // (nlohmann::json::out_of_range) and no manager is made. `startup_timeout` is in seconds.
  ChromeManager(common::Json browser_config, std::string chrome_path, double startup_timeout = 30);

  // True when Chrome answers on the port: one found running (not owned), or one launched here
  // that became ready within `startup_timeout` (owned, as is one that did not).
  bool start_chrome() override;
  bool wait_until_ready();
  // One GET of /json, 2 seconds at most, no proxy: ready only on status 200. Never cached.
  bool is_cdp_ready() const;
  std::string get_cdp_url() const;
  // Removes the six cache folders below the profile; false when the profile is missing or a
  // removal failed. An error while walking the folders is thrown.
  bool clear_chrome_cache();
  // Ends the process tree of `pid`; true when that succeeded. Changes no field.
  bool terminate_pid(std::int64_t pid);
  // True when the Chrome that this manager started was ended (then its caches are removed).
  bool close_chrome() override;

  common::Json browser_config;
  std::string chrome_path;
  double startup_timeout;
  std::unique_ptr<platform::ChildProcess> process;
  bool started_by_manager = false;
  common::Json debug_port;
  std::string profile_path;
  std::string name;

 private:
  std::string port_text() const;
};

}  // namespace pinemoth::chrome
