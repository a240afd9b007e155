#pragma once
#include <chrono>

namespace pinemoth::common {

// The system clock in seconds since the epoch, with the fraction: the "now" against which reel
// ages are measured.
inline double system_wall_clock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace pinemoth::common
