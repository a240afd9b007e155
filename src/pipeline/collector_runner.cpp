#include "pipeline/collector_runner.hpp"

#include <exception>
#include <stdexcept>

#include "common/lenient.hpp"
#include "common/cancellation.hpp"
#include "common/ignoring_errors.hpp"
#include "free_core/free_database.hpp"
#include "platform/utf8_path.hpp"

namespace pinemoth::pipeline {
namespace {

constexpr int64_t default_max_reel_age_hours = 168;
constexpr const char* chrome_start_failure = "Chrome failed to start or connect to its debugging port.";

// Absolute and normalised; links that exist are followed, a folder that does not exist yet is fine.
std::filesystem::path resolved(const std::filesystem::path& path) {
  // weakly_canonical resolves the part of the path that exists and normalises the rest, where
  // canonical would fail on a missing folder.
  return std::filesystem::weakly_canonical(std::filesystem::absolute(path));
}

std::string failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

// The account's label in progress texts: its name, else its username, else "account".
std::string account_label(const Json& account) {
  // A name that is missing, null or empty falls through to the next key.
  for (const char* key : {"name", "instagram_username"}) {
    const Json value = common::value_or_null(account, key);
    if (common::is_truthy(value)) return common::text_form(value);
  }
  return "account";
}

// A substituted factory that makes nothing is a failure of the run, not a crash.
template <typename T>
std::unique_ptr<T> made(std::unique_ptr<T> collaborator, const char* what) {
  if (!collaborator) throw std::logic_error(std::string("The ") + what + " factory made nothing.");
  return collaborator;
}

// A record left "running" would tell of a run that never ended, and the run's own failure is what
// its caller needs to hear. So when closing fails (the file locked past the busy timeout, a full
// disk), the first failure of the run, or else this one, goes into the record on a second try,
// and is what the caller gets whether that try succeeds or not.
void close_run_record(FreeDatabase& db, int64_t run_id, std::string status, int64_t count, std::string message,
                      std::exception_ptr& failure) {
  try {
    db.finish_run(run_id, status, count, message);
    return;
  } catch (...) {
    if (!failure) {
      failure = std::current_exception();
      status = run_status::error;
      message = failure_text(failure);
    }
  }
  // When this fails too, the record stays open, as after a run that never reached its clean-up.
  common::ignoring_errors([&] { db.finish_run(run_id, status, count, message); });
}

}  // namespace

// Null and empty settings become an empty mapping. A non-empty value of another kind is kept here
// and rejected when the age limit is asked for.
FreeConfigManager::FreeConfigManager(Json config)
    : validation_config(common::is_truthy(config) ? std::move(config) : Json::object()) {}

int64_t FreeConfigManager::get_validation_max_reel_age_hours() const {
  if (!validation_config.is_object()) {
    throw std::invalid_argument("The validation settings are not a mapping.");
  }
  const auto it = validation_config.find("max_reel_age_hours");
  // Only an absent key gives the default; a key that is present with null goes on to the
  // conversion and is an error there.
  if (it == validation_config.end()) return default_max_reel_age_hours;
  const auto hours = common::to_whole_number(*it);
  if (!hours) {
    throw std::invalid_argument("max_reel_age_hours is not a whole number: " + common::text_form(*it));
  }
  return *hours;
}

FreeCollectorRunner::FreeCollectorRunner(FreeDatabase& database,
                                         std::shared_ptr<const collection::ConfigManager> manager,
                                         ChromeManagerFactory manager_factory, ChromeSessionFactory session_factory,
                                         AccountCollectorFactory collector_factory)
    : db(database),
      config_manager(manager ? std::move(manager) : std::make_shared<FreeConfigManager>()),
      chrome_manager_cls(manager_factory ? std::move(manager_factory) : default_chrome_manager_factory()),
      chrome_session_cls(session_factory ? std::move(session_factory) : default_chrome_session_factory()),
      collector_cls(collector_factory ? std::move(collector_factory) : default_account_collector_factory()) {}

Json FreeCollectorRunner::_normalize_browser(const Json& browser_cfg, const std::filesystem::path& base_dir) {
  Json browser = browser_cfg.is_object() ? browser_cfg : Json::object();
  // "profile_path" wins over "profile", and the default folder applies when neither holds
  // anything. With base /srv/app and no setting, the result is /srv/app/Chrome_Free.
  Json folder = common::first_non_empty(browser, {"profile_path", "profile"});
  std::filesystem::path profile = platform::utf8_path(common::is_truthy(folder) ? common::text_form(folder) : "Chrome_Free");
  if (!profile.is_absolute()) profile = base_dir / profile;
  browser["profile_path"] = resolved(profile).string();
  if (!browser.contains("name")) browser["name"] = "Pinemoth Free Chrome";
  if (!browser.contains("debug_port")) browser["debug_port"] = 9522;
  return browser;
}

Json FreeCollectorRunner::run(const Json& collector_configs, const Json& browser_config,
                              const std::string& chrome_path, const std::filesystem::path& base_dir,
                              const ProgressCallback& progress_callback) {
  const std::filesystem::path base = resolved(base_dir);
  common::clear_stop();
  const int64_t run_id = db.begin_run("Free collection started");

  std::unique_ptr<ChromeManagerOps> manager;
  std::unique_ptr<ChromeSessionOps> session;
  int64_t count = 0;
  std::string status = run_status::error;
  std::string message;
  Json result;
  std::exception_ptr failure;

  try {
    const Json browser = _normalize_browser(browser_config, base);
    manager = made(chrome_manager_cls(browser, chrome_path), "Chrome manager");
    if (progress_callback) progress_callback("Starting Chrome");
    if (!manager->start_chrome()) throw std::runtime_error(chrome_start_failure);

    session = made(chrome_session_cls(browser), "Chrome session");
    session->connect();

    if (!collector_configs.is_null() && !collector_configs.is_array()) {
      throw std::invalid_argument("The account list is not a list.");
    }
    bool left_early = false;
    for (const Json& entry : collector_configs.is_array() ? collector_configs : Json::array()) {
      if (common::stop_requested()) {
        status = run_status::stopped;
        message = "Stopped by user";
        left_early = true;
        break;
      }
      if (!entry.is_object()) throw std::invalid_argument("An account entry is not a mapping.");
      Json account = entry;
      if (!account.contains("output_folder")) account["output_folder"] = "free";
      if (progress_callback) progress_callback("Collecting account: " + account_label(account));

      auto collector = made(collector_cls(account, *session, *config_manager), "account collector");
      Json reels;
      try {
        reels = collector->collect();
      } catch (const collection::CollectionLostError& lost) {
        // Chrome went away: what was read before is kept, and the run still fails.
        count += db.save_reels(lost.records());
        throw;
      }
      if (reels.is_null()) reels = Json::array();
      count += db.save_reels(reels);

      if (collector->was_interrupted() || common::stop_requested()) {
        status = run_status::stopped;
        message = "Collection interrupted";
        left_early = true;
        break;
      }
    }
    if (!left_early) {
      status = run_status::done;
      message = "Collection completed";
    }
    last_status = status;
    result = Json{{"run_id", run_id}, {"status", status}, {"count", count}, {"message", message}};
  } catch (...) {
    failure = std::current_exception();
    status = run_status::error;
    message = failure_text(failure);
    last_status = run_status::error;
  }

  if (session) common::ignoring_errors([&] { session->close(); });
  if (manager) common::ignoring_errors([&] { manager->close_chrome(); });
  close_run_record(db, run_id, status, count, message, failure);

  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace pinemoth::pipeline
