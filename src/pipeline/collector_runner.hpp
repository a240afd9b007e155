#pragma once
// The collection run: opens a run record, brings up the dedicated Chrome, attaches one session,
// collects each configured account in turn and stores its reels at once, and closes the run record
// with the final status, count and message. Once the record exists, the session is detached, a
// Chrome that this run started is closed and the record is closed on every path; a failure is
// then raised again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chrome/chrome_ops.hpp"
#include "collection/account_collector_ops.hpp"
#include "collection/config_manager.hpp"
#include "collection/reels_navigator.hpp"
#include "common/json.hpp"
#include "pipeline/run_status.hpp"

namespace pinemoth::free_core {
class FreeDatabase;
}  // namespace pinemoth::free_core

namespace pinemoth::pipeline {

using common::Json;
using free_core::FreeDatabase;

// Answers the age limit of collected reels from the validation settings.
class FreeConfigManager : public collection::ConfigManager {
 public:
  // A null or empty mapping stands for no settings (168 hours).
  explicit FreeConfigManager(Json validation_config = nullptr);
  // The value under "max_reel_age_hours" as a whole number, 168 when the key is absent; a present
  // value that is no whole number (null, a fraction in a text, a list) is an error.
  int64_t get_validation_max_reel_age_hours() const override;

  Json validation_config;
};

// What the run calls on its three collaborators. The defaults are ChromeManager, ChromeSession
// and AccountCollector themselves; tests and other callers may supply their own.
using chrome::ChromeManagerOps;
using chrome::ChromeSessionOps;
using collection::AccountCollectorOps;

using ChromeManagerFactory =
    std::function<std::unique_ptr<ChromeManagerOps>(const Json& browser_config, const std::string& chrome_path)>;
using ChromeSessionFactory = std::function<std::unique_ptr<ChromeSessionOps>(const Json& browser_config)>;
using AccountCollectorFactory = std::function<std::unique_ptr<AccountCollectorOps>(
    const Json& collector_config, ChromeSessionOps& chrome_session, const collection::ConfigManager& config_manager)>;

// The default factories: the real Chrome manager, session and account collector (whose waits
// only tests shorten).
ChromeManagerFactory default_chrome_manager_factory();
ChromeSessionFactory default_chrome_session_factory();
AccountCollectorFactory default_account_collector_factory(collection::NavigatorTimings timings = {});

class FreeCollectorRunner {
 public:
  // `db` is shared with the caller and must outlive the runner. Empty factories and a null
  // config manager stand for the defaults.
  explicit FreeCollectorRunner(FreeDatabase& db, std::shared_ptr<const collection::ConfigManager> config_manager = nullptr,
                               ChromeManagerFactory chrome_manager_cls = nullptr,
                               ChromeSessionFactory chrome_session_cls = nullptr,
                               AccountCollectorFactory collector_cls = nullptr);
  virtual ~FreeCollectorRunner() = default;

  // A copy of the browser settings with the profile folder resolved against `base_dir` and the
  // name and debugging port filled in when absent.
  static Json _normalize_browser(const Json& browser_cfg, const std::filesystem::path& base_dir);

  // A CollectionResult: run_id, status, count, message. Failures are raised after the clean-up.
  virtual Json run(const Json& collector_configs, const Json& browser_config, const std::string& chrome_path,
                   const std::filesystem::path& base_dir = ".", const ProgressCallback& progress_callback = nullptr);

  FreeDatabase& db;
  std::shared_ptr<const collection::ConfigManager> config_manager;
  ChromeManagerFactory chrome_manager_cls;
  ChromeSessionFactory chrome_session_cls;
  AccountCollectorFactory collector_cls;
  std::string last_status = run_status::idle;
};

}  // namespace pinemoth::pipeline
