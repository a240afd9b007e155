#pragma once
// What an account collection needs of the settings: the age limit of the reels it keeps.
#include <cstdint>

namespace pinemoth::collection {

class ConfigManager {
 public:
  virtual ~ConfigManager() = default;
  virtual int64_t get_validation_max_reel_age_hours() const = 0;
};

// Answers one fixed age limit: 168 hours, the limit of every collection run, unless told otherwise.
class FixedAgeConfigManager : public ConfigManager {
 public:
  explicit FixedAgeConfigManager(int64_t max_reel_age_hours = 168) : hours_(max_reel_age_hours) {}
  int64_t get_validation_max_reel_age_hours() const override { return hours_; }

 private:
  int64_t hours_;
};

}  // namespace pinemoth::collection
