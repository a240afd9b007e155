#pragma once
// What the settings store tests share: a folder of defaults and a per-user folder of a test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "free_core/config_loader.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::free_core::testing_support {

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class ConfigStoreTest : public ::testing::Test {
 protected:
  test::TempDir temp;
  std::filesystem::path root = temp / "program";
  std::filesystem::path user = temp / "user";
  std::filesystem::path user_config = user / "config";

  void SetUp() override { std::filesystem::create_directories(root / "config"); }

  FreeConfigStore user_store() { return FreeConfigStore(root, user); }
};

}  // namespace pinemoth::free_core::testing_support
