#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace pinemoth::test {

// Pids of the processes whose command line holds `needle`. Chromium rewrites the command line of
// the processes that its zygote forks into one text, so the arguments are not looked at one by one.
std::vector<long> processes_with_argument(const std::string& needle);

// Pids of the processes of the process group `group`.
std::vector<long> processes_in_group(long group);

// Ends at once every process of the Chromium that runs on the profile folder `profile`, as a crash
// would (no chance to close anything), and returns once they are gone or a few seconds have passed.
void end_chromium_of_profile(const std::filesystem::path& profile);

// Ends the Chromium of a profile folder when it goes out of scope, however the test went: one left
// running outlives the test, and under Wine keeps the test's folder from being removed. Declare it
// after the folder that holds the profile.
class ChromiumOfProfileEnd {
 public:
  explicit ChromiumOfProfileEnd(std::filesystem::path profile) : profile_(std::move(profile)) {}
  ~ChromiumOfProfileEnd() { end_chromium_of_profile(profile_); }
  ChromiumOfProfileEnd(const ChromiumOfProfileEnd&) = delete;
  ChromiumOfProfileEnd& operator=(const ChromiumOfProfileEnd&) = delete;

 private:
  std::filesystem::path profile_;
};

}  // namespace pinemoth::test
