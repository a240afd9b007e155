// The default collaborators of the collection run: the real Chrome manager, Chrome session and
// account collector.
#include "chrome/chrome_manager.hpp"
#include "chrome/chrome_session.hpp"
#include "collection/account_collector.hpp"
#include "pipeline/collector_runner.hpp"

namespace pinemoth::pipeline {

// Nothing is built until the returned function is called; each call then makes a new manager,
// which the caller owns.
ChromeManagerFactory default_chrome_manager_factory() {
  return [](const Json& browser_config, const std::string& chrome_path) -> std::unique_ptr<ChromeManagerOps> {
    return std::make_unique<chrome::ChromeManager>(browser_config, chrome_path);
  };
}

ChromeSessionFactory default_chrome_session_factory() {
  return [](const Json& browser_config) -> std::unique_ptr<ChromeSessionOps> {
    return std::make_unique<chrome::ChromeSession>(browser_config);
  };
}

AccountCollectorFactory default_account_collector_factory(collection::NavigatorTimings timings) {
  // The timings are captured by value, so the factory stays usable after this call has returned
  // and gives each collector the same ones.
  return [timings](const Json& collector_config, ChromeSessionOps& chrome_session,
                   const collection::ConfigManager& config_manager) -> std::unique_ptr<AccountCollectorOps> {
    auto collector = std::make_unique<collection::AccountCollector>(collector_config, chrome_session, config_manager);
    // Set while the pointer still has the concrete type, since the caller gets it only as
    // AccountCollectorOps.
    collector->navigator_timings = timings;
    return collector;
  };
}

}  // namespace pinemoth::pipeline
