// Placeholder until the Windows half of the process layer lands: the build links, and every
// operation reports that it is not available here.
#include "platform/process.hpp"

namespace pinemoth::platform {

struct ChildProcess::State {};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::~ChildProcess() = default;
std::int64_t ChildProcess::pid() const { return 0; }
bool ChildProcess::has_ended() { return true; }
void ChildProcess::terminate() {}
int ChildProcess::wait(std::chrono::milliseconds) { return 0; }

std::unique_ptr<ChildProcess> start_process(const std::vector<std::string>& arguments) {
  throw ProcessError("cannot start " + (arguments.empty() ? std::string("a program") : arguments[0]) +
                     ": processes are not available in this build yet");
}

TreeEndResult end_process_tree(std::int64_t, std::chrono::milliseconds) {
  throw ProcessError("ending a process tree is not available in this build yet");
}

bool runs_as_root() { return false; }

}  // namespace pinemoth::platform
