#pragma once
// A headless Chromium of a test's own: started through chromium_launcher() in a process group of
// its own, with a fresh profile and its own debugging port, ready once /json/version answers.
// The destructor kills the whole process group and reaps the browser.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace pinemoth::test {

class ChromiumInstance {
 public:
  // `port` 0 lets Chromium choose a free port (read back from its profile), which parallel
  // tests cannot collide on. Throws when Chromium is missing or does not answer in time.
  explicit ChromiumInstance(std::vector<std::string> extra_arguments = {}, int port = 0);
  ~ChromiumInstance();
  ChromiumInstance(const ChromiumInstance&) = delete;
  ChromiumInstance& operator=(const ChromiumInstance&) = delete;

  int port() const { return port_; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& profile() const { return profile_; }
  pid_t pid() const { return pid_; }

  // Kills every process of the browser's group at once and reaps the browser.
  void kill();
  // Processes of the browser's group that still exist.
  std::vector<pid_t> live_processes() const;

 private:
  TempDir folder_;
  std::filesystem::path profile_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace pinemoth::test
