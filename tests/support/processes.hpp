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

}  // namespace pinemoth::test
