#pragma once
// The edition's settings as small JSON files: read-only defaults in ROOT/config, and per-user
// writable copies seeded from them. Nothing is cached: every call reads its file anew.
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace pinemoth::free_core {

using common::Json;

inline constexpr const char* COLLECTORS_FILE = "free_collectors.json";
inline constexpr const char* BROWSER_FILE = "free_browser.json";
inline constexpr const char* VALIDATION_FILE = "free_validation.json";

inline constexpr int DEFAULT_DEBUG_PORT = 9522;
// The port every other Chrome debugging setup uses; ours must never collide with it.
inline constexpr int REFUSED_DEBUG_PORT = 9222;
inline constexpr const char* DEFAULT_BROWSER_NAME = "Pinemoth Free Chrome";
inline constexpr const char* DEFAULT_PROFILE_PATH = "chrome_profile/Chrome_Free";
inline constexpr int DEFAULT_MAX_REEL_AGE_HOURS = 168;

class FreeConfigStore {
 public:
  // Creates config_dir and, with a per-user folder, copies every default "*.json" file that the
  // per-user folder lacks (never overwriting one). A copy appears whole or not at all, so a copy
  // cut short is made again at the next start. Errors of either pass to the caller.
  explicit FreeConfigStore(std::filesystem::path root,
                           std::optional<std::filesystem::path> user_data_dir = std::nullopt);

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& source_config_dir() const { return source_config_dir_; }
  const std::filesystem::path& config_dir() const { return config_dir_; }

  // The JSON value of the file, or `default_value` when nothing exists at its path. A file that
  // cannot be read or parsed (a byte-order mark, a folder in its place) throws
  // common::JsonFileError naming the file; nothing is replaced by defaults.
  Json load(const std::string& filename, Json default_value = nullptr);

  // Writes `data` in the settings-file form through a durable replace, so the target holds its
  // old or its new text, never a part; saves and loads of one file are serialised, also between
  // instances of the program, and a link is written through to its file. A save waits for the
  // file's lock for a few seconds at most. Errors (std::filesystem::filesystem_error) name the
  // file; the target keeps its content.
  void save(const std::string& filename, const Json& data);

  // The value under "collectors" as stored; an empty list when the file, the object or the key
  // is missing.
  Json collectors();
  // The browser settings with defaults filled in; a debugging port that cannot be right is
  // repaired and the repair saved.
  Json browser();
  // The validation settings exactly as stored, or the built-in default.
  Json validation();

 private:
  void _seed_from_defaults();
  Json _normalize_browser(Json settings);

  std::filesystem::path root_;
  std::filesystem::path source_config_dir_;
  std::filesystem::path config_dir_;
};

}  // namespace pinemoth::free_core
