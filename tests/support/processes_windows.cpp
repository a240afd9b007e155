#include "support/processes.hpp"

namespace pinemoth::test {

// The Linux processes that Wine starts are not visible to a Windows program.
std::vector<long> processes_with_argument(const std::string&) { return {}; }

}  // namespace pinemoth::test
