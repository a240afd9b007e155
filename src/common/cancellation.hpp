#pragma once
// The process-wide stop signal. The shell raises it when the user closes the window during a run;
// the run polls it at its checkpoints. Raising it neither waits for nor interrupts anything.

namespace pinemoth::common {

void request_stop();
void clear_stop();
// A cheap read with no allocation: the collection's wait loop calls it every quarter second.
bool stop_requested();

}  // namespace pinemoth::common
