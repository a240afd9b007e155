#pragma once
// Texts and results that both halves of the process layer report in the same words.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/process.hpp"

namespace pinemoth::platform::detail {

// "1.5 seconds", for the errors of time limits (of processes, and of the waits for a file's lock).
std::string seconds_text(std::chrono::milliseconds limit);

// What ending the tree of `pid` reports when there is no such process: status 128, as taskkill's.
TreeEndResult no_such_process(std::int64_t pid);

// What it reports when `pid` is this program itself, which is never ended: status 1.
TreeEndResult refused_own_process(std::int64_t pid);

}  // namespace pinemoth::platform::detail
