#pragma once
#include <string>
#include <vector>

namespace pinemoth::test {

// Pids of the processes whose command line holds `needle`. Chromium rewrites the command line of
// the processes that its zygote forks into one text, so the arguments are not looked at one by one.
std::vector<long> processes_with_argument(const std::string& needle);

}  // namespace pinemoth::test
