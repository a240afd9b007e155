/*
 * Settles which folder holds the settings, then reads and writes JSON files there. The constructor
 * picks the folder and, for a per-user one, seeds it, so that load, called by the three settings
 * readers, normally finds a file and falls back to a built-in value only where none exists.
 * Reading the browser settings can also write: a refused port goes back to disk through save.
 */
#include "free_core/config_loader.hpp"

#include <system_error>

#include "common/json_form.hpp"
#include "common/lenient.hpp"
#include "platform/durable_file.hpp"

namespace pinemoth::free_core {
namespace fs = std::filesystem;
namespace {

Json default_collectors() { return Json{{"collectors", Json::array()}}; }

Json default_browser() {
  return Json{{"name", DEFAULT_BROWSER_NAME}, {"debug_port", DEFAULT_DEBUG_PORT}, {"profile_path", DEFAULT_PROFILE_PATH}};
}

Json default_validation() { return Json{{"max_reel_age_hours", DEFAULT_MAX_REEL_AGE_HOURS}}; }

// Only a definite not-found answer counts. An access error leaves another status type, so load
// goes on to read the file and the failure surfaces instead of hiding behind defaults. status
// follows links, so a dangling link counts as nothing there.
bool nothing_at(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);
  return status.type() == fs::file_type::not_found;
}

bool ends_with_json(const std::string& name) {
  constexpr std::string_view suffix = ".json";
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

FreeConfigStore::FreeConfigStore(fs::path root, std::optional<fs::path> user_data_dir)
    : root_(std::move(root)), source_config_dir_(root_ / "config") {
  // An empty path counts as no per-user folder. Source and target are then the same directory, so
  // there is nothing to seed.
  const bool per_user = user_data_dir.has_value() && !user_data_dir->empty();
  config_dir_ = per_user ? *user_data_dir / "config" : source_config_dir_;
  fs::create_directories(config_dir_);
  if (per_user) _seed_from_defaults();
}

void FreeConfigStore::_seed_from_defaults() {
  if (!fs::exists(source_config_dir_)) return;
  for (const auto& entry : fs::directory_iterator(source_config_dir_)) {
    const std::string name = entry.path().filename().string();
    if (!ends_with_json(name)) continue;
    const fs::path destination = config_dir_ / name;
    // The user's own file always wins, whatever its content or age: the copy never replaces one.
    platform::copy_file_durably(entry.path(), destination);
  }
}

Json FreeConfigStore::load(const std::string& filename, Json default_value) {
  const fs::path path = config_dir_ / filename;
  if (nothing_at(path)) return default_value;
  return common::read_json_file(path);
}

void FreeConfigStore::save(const std::string& filename, const Json& data) {
  const fs::path path = config_dir_ / filename;
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  platform::replace_file_durably(path, common::to_file_text(data));
}

Json FreeConfigStore::collectors() {
  Json stored = load(COLLECTORS_FILE, default_collectors());
  if (!stored.is_object()) return Json::array();
  const auto it = stored.find("collectors");
  return it == stored.end() ? Json::array() : *it;
}

Json FreeConfigStore::browser() {
  Json stored = load(BROWSER_FILE, default_browser());
  if (!stored.is_object()) stored = default_browser();
  return _normalize_browser(std::move(stored));
}

Json FreeConfigStore::_normalize_browser(Json settings) {
  const auto it = settings.find("debug_port");
  if (it != settings.end()) {
    // An empty value means "not set"; anything else that reads as a whole number is a port.
    const auto port = common::is_truthy(*it) ? common::to_whole_number(*it) : std::nullopt;
    if (port && (*port == REFUSED_DEBUG_PORT || *port <= 0 || *port > 65535)) {
      *it = DEFAULT_DEBUG_PORT;
      // Saved before the missing keys are filled in below, so the file gains the repaired port but
      // no other defaults. A stored 9222 or 70000 becomes 9522 on disk; a value that reads as no
      // whole number is replaced only in the returned settings.
      save(BROWSER_FILE, settings);
    } else if (!port) {
      *it = DEFAULT_DEBUG_PORT;
    }
  }
  if (!settings.contains("debug_port")) settings["debug_port"] = DEFAULT_DEBUG_PORT;
  if (!settings.contains("name")) settings["name"] = DEFAULT_BROWSER_NAME;
  if (!settings.contains("profile_path")) settings["profile_path"] = DEFAULT_PROFILE_PATH;
  return settings;
}

Json FreeConfigStore::validation() { return load(VALIDATION_FILE, default_validation()); }

}  // namespace pinemoth::free_core
