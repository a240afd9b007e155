/*
 * Gives a test an X server, on request with a window manager, and runs xdotool on it. The
 * constructor tries display numbers until an Xvfb holds one, and sets DISPLAY before it starts
 * openbox and xdotool, which find their display through it. A program that cannot be started
 * leaves its name in missing_, which makes ready() false.
 */
#include "support/own_display.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "support/environment.hpp"
#include "support/eventually.hpp"

namespace pinemoth::test {

using namespace std::chrono_literals;

OwnDisplay::OwnDisplay(Desktop desktop) {
  if (const char* before = std::getenv("DISPLAY")) previous_ = before;
  // The random start, from 200 to 699, keeps tests that run side by side from trying the same
  // numbers; a start at 337 goes up to 999 at most.
  for (int display = 200 + static_cast<int>(std::random_device{}() % 500); display < 1000 && !server_; ++display) {
    const std::string name = ":" + std::to_string(display);
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(display);
    if (std::filesystem::exists(socket)) continue;
    try {
      std::vector<std::string> command = {"Xvfb", name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
      if (desktop == Desktop::bare) command.push_back("-terminate");
      auto candidate = platform::start_process(command);
      (void)eventually([&] { return candidate->has_ended() || std::filesystem::exists(socket); }, 5s);
      // The socket alone is no proof, as another server may have made it; this Xvfb must also
      // still be running.
      if (candidate->has_ended() || !std::filesystem::exists(socket)) {
        // Taken meanwhile, or too slow to start: a server left running would hold the test's
        // output open after the test has ended.
        try {
          candidate->terminate();
          (void)candidate->wait(10000ms);
        } catch (const platform::ProcessError&) {
        }
        continue;
      }
      server_ = std::move(candidate);
      set_environment("DISPLAY", name);
    } catch (const platform::ProcessError&) {
      missing_ = "Xvfb";
      return;
    }
  }
  if (!server_) {
    missing_ = "a free X display";
    return;
  }
  if (desktop == Desktop::bare) return;
  with_window_manager_ = true;
  try {
    window_manager_ = platform::start_process({"openbox", "--sm-disable"});
  } catch (const platform::ProcessError&) {
    missing_ = "openbox";
    return;
  }
  // The manager is at work once it answers for the desktops it manages.
  bool answers = false;
  (void)eventually([&] {
    answers = xdotool({"get_num_desktops"}) == 0;
    return answers || window_manager_->has_ended();
  }, 10s);
  // The wait also stops when openbox has ended, so its result is dropped and `answers` decides.
  if (answers) return;
  missing_ = "a working openbox";
}

OwnDisplay::~OwnDisplay() {
  // The manager goes first, while its server still runs; a bare server is passed over as null.
  for (auto* process : {&window_manager_, with_window_manager_ ? &server_ : nullptr}) {
    if (process == nullptr || !*process) continue;
    try {
      (*process)->terminate();
      (*process)->wait(10000ms);
    } catch (const platform::ProcessError&) {
    }
  }
  if (!server_) return;
  // An empty previous_ stands for a DISPLAY that was not set.
  if (previous_.empty()) {
    unset_environment("DISPLAY");
  } else {
    set_environment("DISPLAY", previous_);
  }
}

int xdotool(const std::vector<std::string>& arguments, int limit_ms) {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::unique_ptr<platform::ChildProcess> process;
  try {
    process = platform::start_process(command);
    return process->wait(std::chrono::milliseconds(limit_ms));
  } catch (const platform::ProcessError&) {
    // `process` is null when the start failed; after a failed wait it is set and has to be ended.
    try {
      if (process) process->terminate();
    } catch (const platform::ProcessError&) {
    }
    return -1;
  }
}

}  // namespace pinemoth::test
