#pragma once
// An X display of the test's own (Xvfb), so that what a test does to windows through the X server
// (real pointer input, minimising) reaches only the windows of that test; DISPLAY names it while
// the object lives. It can hold a window manager, for a test of what a desktop does to windows.
#include <memory>
#include <string>

#include "platform/process.hpp"

namespace pinemoth::test {

class OwnDisplay {
 public:
  enum class Desktop { bare, with_window_manager };
  explicit OwnDisplay(Desktop desktop = Desktop::bare);
  // A bare server ends by itself (-terminate) once its last client has let go of it: ending it
  // here would end this process too, when Tk keeps its connection open until the process exits.
  // One with a window manager would end whenever a short client (xdotool) left while the manager
  // had not yet connected, so it lives until here, where it ends with its manager: no connection
  // of this process may outlive it.
  ~OwnDisplay();
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // False when Xvfb (or the window manager that was asked for) is not available; `missing()` says
  // which.
  bool ready() const { return server_ != nullptr && missing_.empty(); }
  const std::string& missing() const { return missing_; }

 private:
  std::string previous_;
  std::string missing_;
  bool with_window_manager_ = false;
  std::unique_ptr<platform::ChildProcess> server_;
  std::unique_ptr<platform::ChildProcess> window_manager_;
};

// Runs xdotool with these arguments on the current display and gives its exit status, or -1 when
// it cannot be started or has not ended within `limit_ms`.
int xdotool(const std::vector<std::string>& arguments, int limit_ms = 10000);

}  // namespace pinemoth::test
