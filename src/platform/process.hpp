#pragma once
// Child processes and ending a process tree. The operations are declared here once; each platform
// implements them in a file of its own (process_linux.cpp, process_windows.cpp).
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pinemoth::platform {

// A process could not be started, signalled or waited for; the text says which and why.
class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wait whose time limit passed before the process ended.
class ProcessTimeout : public ProcessError {
 public:
  using ProcessError::ProcessError;
};

// A program started by this process. Dropping the handle does not end the program (a Chrome left
// open for the user must outlive the handle and even this program); the child is still reaped
// once it ends, so no zombie is left behind.
class ChildProcess {
 public:
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The operating system's id of the process; 0 when there is none.
  std::int64_t pid() const;

  // True once the process has ended (it is reaped at that moment).
  bool has_ended();

  // Asks the process to end (SIGTERM here, TerminateProcess on Windows). Nothing happens when it
  // has already ended. Throws ProcessError when the request cannot be made.
  void terminate();

  // Waits for the end of the process and gives its exit code (on Linux a process ended by a signal
  // gives minus the signal's number; on Windows one ended by terminate() gives 1). Throws
  // ProcessTimeout when `limit` passes first.
  int wait(std::chrono::milliseconds limit);

 private:
  struct State;
  friend std::unique_ptr<ChildProcess> start_process(const std::vector<std::string>& arguments);
  explicit ChildProcess(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts arguments[0] with the rest as its arguments, directly (no shell, every element one
// argument; on Windows they are joined into one command line by the usual quoting rules). A name
// without a folder is looked up on PATH only (on Windows with ".exe" added when it has no
// extension). Standard output and standard error go to the null device; standard input, the
// environment and the working folder are inherited; no other handle or descriptor of ours is. The
// program gets a process group of its own, so that the group can later be ended as a whole and a
// terminal's Ctrl-C meant for this program does not reach it; on Windows it gets no console
// window. Throws ProcessError when the program cannot be started (the text names the program and
// the reason).
std::unique_ptr<ChildProcess> start_process(const std::vector<std::string>& arguments);

// What ending a process tree reports: an exit status like that of Windows' "taskkill /T /F"
// (0 when every process was ended, 128 when there is no process with that id, 1 when some could
// not be ended), and the texts that it would have written to its standard output and error.
struct TreeEndResult {
  int exit_status = 0;
  std::string output;
  std::string error_output;
};

// Ends the process with id `pid` and every process descended from it, forcibly. On Linux: its
// process group (when it leads one) and every descendant found through /proc, also one that left
// the group, with SIGKILL. On Windows: "taskkill /PID pid /T /F" from the system folder, with its
// exit status and output as it gives them (its output read in the OEM code page); a tree that holds
// this program is left whole (status 1), since taskkill cannot spare one member. Returns once all
// of them have ended; a process id that has passed to a newer process meanwhile is not taken for
// a member. Throws ProcessError when that has not happened within `limit`, when taskkill cannot be
// started or has not finished within `limit`, or when the processes cannot be listed. This process
// itself is never among those ended.
TreeEndResult end_process_tree(std::int64_t pid, std::chrono::milliseconds limit);

// True when this program runs with the rights of the superuser (always false where that notion
// does not apply to starting a browser).
bool runs_as_root();

}  // namespace pinemoth::platform
