#pragma once
// Clean-up on the way out (detaching from Chrome, ending it): a failure there must neither hide
// the error already being handled nor keep the steps after it from running, so it is dropped.

namespace pinemoth::common {

template <typename Step>
void ignoring_errors(Step&& step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace pinemoth::common
