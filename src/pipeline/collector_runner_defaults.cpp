// The default collaborators of the collection run: the real Chrome manager, Chrome session and
// account collector behind the operations the run calls.
#include <stdexcept>

#include "chrome/chrome_manager.hpp"
#include "chrome/chrome_session.hpp"
#include "collection/account_collector.hpp"
#include "pipeline/collector_runner.hpp"

namespace pinemoth::pipeline {
namespace {

class DefaultChromeManager : public ChromeManagerOps {
 public:
  DefaultChromeManager(const Json& browser_config, const std::string& chrome_path)
      : manager_(browser_config, chrome_path) {}
  bool start_chrome() override { return manager_.start_chrome(); }
  bool close_chrome() override { return manager_.close_chrome(); }

 private:
  chrome::ChromeManager manager_;
};

class DefaultChromeSession : public ChromeSessionOps {
 public:
  explicit DefaultChromeSession(const Json& browser_config) : session(browser_config) {}
  void connect() override { session.connect(); }
  void close() override { session.close(); }

  chrome::ChromeSession session;
};

class DefaultAccountCollector : public AccountCollectorOps {
 public:
  DefaultAccountCollector(const Json& collector_config, chrome::ChromeSession& session,
                          const collection::ConfigManager& config_manager, const collection::NavigatorTimings& timings)
      : collector_(collector_config, session, config_manager) {
    collector_.navigator_timings = timings;
  }
  Json collect() override { return collector_.collect(); }
  bool interrupted() const override { return collector_.interrupted; }

 private:
  collection::AccountCollector collector_;
};

}  // namespace

ChromeManagerFactory default_chrome_manager_factory() {
  return [](const Json& browser_config, const std::string& chrome_path) -> std::unique_ptr<ChromeManagerOps> {
    return std::make_unique<DefaultChromeManager>(browser_config, chrome_path);
  };
}

ChromeSessionFactory default_chrome_session_factory() {
  return [](const Json& browser_config) -> std::unique_ptr<ChromeSessionOps> {
    return std::make_unique<DefaultChromeSession>(browser_config);
  };
}

AccountCollectorFactory default_account_collector_factory(collection::NavigatorTimings timings) {
  return [timings](const Json& collector_config, ChromeSessionOps& chrome_session,
            const collection::ConfigManager& config_manager) -> std::unique_ptr<AccountCollectorOps> {
    // The real collector drives the page of a real session; a substituted session brings its own
    // collector.
    auto* session = dynamic_cast<DefaultChromeSession*>(&chrome_session);
    if (session == nullptr) {
      throw std::logic_error("The default account collector needs the default Chrome session.");
    }
    return std::make_unique<DefaultAccountCollector>(collector_config, session->session, config_manager, timings);
  };
}

}  // namespace pinemoth::pipeline
