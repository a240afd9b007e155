#pragma once
// What the ChromeManager tests share: the browser settings a manager is made from, and a profile
// folder of a test's own for the cache clean-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chrome/chrome_manager.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::test {

inline common::Json browser_config(int port, const std::filesystem::path& profile) {
  return common::Json{{"name", "Test Chrome"}, {"debug_port", port}, {"profile_path", profile.string()}};
}

class ChromeCacheCleanUp : public ::testing::Test {
 protected:
  void make_folder(const std::string& relative) { std::filesystem::create_directories(profile / relative); }
  void make_file(const std::string& relative) { write_file(profile / relative, "x"); }
  bool kept(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(profile / relative));
  }

  TempDir dir;
  std::filesystem::path profile = dir / "profile";
  chrome::ChromeManager manager{browser_config(9522, profile), "chrome"};
};

}  // namespace pinemoth::test
