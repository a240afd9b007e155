#pragma once
// Polls a condition that another process or thread makes true, for tests that must not sleep a
// fixed time.
#include <chrono>
#include <functional>
#include <thread>

namespace pinemoth::test {

// True as soon as `condition` holds; false when `limit` passes first.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace pinemoth::test
