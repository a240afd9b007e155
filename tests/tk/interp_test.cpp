#include "tk/interp.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/environment.hpp"
#include "tk/widget.hpp"

namespace pinemoth::tk {
namespace {

TEST(TkInterp, ArgumentsReachTheCommandAsOneWordEach) {
  Interp tk;
  // Text that would be a command substitution and a variable in a script stays text.
  const std::string tricky = "[exit 3] $env(HOME) {unbalanced \" ;";
  tk.set_var("::probe", "");
  EXPECT_EQ(tk.eval({"set", "::probe", tricky}), tricky);
  EXPECT_EQ(tk.get_var("::probe"), tricky);
  // The nested Value must arrive as one list word: its elements "a b" and "c" count as 2, while
  // text joined without quoting, "a b c", would count as 3.
  EXPECT_EQ(tk.call({"llength", Value({"a b", "c"})}).to_int(), 2);
}

TEST(TkInterp, TclErrorsBecomeExceptionsWithTclsMessage) {
  Interp tk;
  try {
    tk.call({"nosuchcommand", 1});
    // FAIL() records a failure and returns, so a call that throws nothing cannot pass unnoticed.
    FAIL();
  } catch (const TclError& error) {
    EXPECT_STREQ(error.what(), "invalid command name \"nosuchcommand\"");
  }
}

TEST(TkInterp, CallbackExceptionsBecomeTclErrors) {
  Interp tk;
  const std::string name = tk.command([] { throw std::runtime_error("broken handler"); });
  try {
    tk.call({name});
    FAIL();
  } catch (const TclError& error) {
    EXPECT_STREQ(error.what(), "broken handler");
  }
}

TEST(TkInterp, CommandsTiedToAWindowGoWithIt) {
  Interp tk;
  int presses = 0;
  Widget button = Widget::root(tk).create("ttk::button", {"-command", callback([&] { ++presses; })});
  // Read while the button still exists, because a destroyed widget can no longer be asked for its
  // options.
  const std::string command = button.cget("-command");
  button.call({"invoke"});
  EXPECT_EQ(presses, 1);
  button.destroy();
  tk.update();
  EXPECT_EQ(tk.eval({"info", "commands", command}), "");
}

TEST(TkInterp, AButtonMayDestroyItselfFromItsCommand) {
  Interp tk;
  int presses = 0;
  // Declared ahead of its creation so that the callback can capture it by reference; the callback
  // first runs at invoke, when the assignment is done.
  Widget button;
  button = Widget::root(tk).create("button", {"-command", callback([&] {
                                                 ++presses;
                                                 button.destroy();
                                               })});
  button.call({"invoke"});
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(button.exists());
}

TEST(TkInterp, ACommandDeletedByANestedRunOfItselfFinishesEveryRun) {
  Interp tk;
  std::string name;
  std::vector<std::string> runs;
  // The outer run calls the command again, and that inner run deletes it while both are still
  // active. The inner run then adds its label before the outer one does, giving start, start,
  // label, label.
  name = tk.command([&, label = std::string(64, 'x')] {
    const bool outer = runs.empty();
    runs.push_back("start");
    if (outer)
      tk.call({name});
    else
      tk.delete_command(name);
    // What the function holds is still there after its command went.
    runs.push_back(label);
  });
  tk.call({name});
  EXPECT_EQ(runs, (std::vector<std::string>{"start", "start", std::string(64, 'x'), std::string(64, 'x')}));
  EXPECT_EQ(tk.eval({"info", "commands", name}), "");
}

TEST(TkInterp, TimersRunOnceInTheEventLoop) {
  Interp tk;
  int runs = 0;
  tk.after(1, [&] { ++runs; });
  // Closing the root window ends main_loop; coming well after the 1 ms timer, it leaves time for a
  // wrongly repeating timer to push the count past 1.
  tk.after(20, [&] { Widget::root(tk).destroy(); });
  tk.main_loop();
  EXPECT_EQ(runs, 1);
}

TEST(TkInterp, BindingsSeeTheEventAndMayStopItsPropagation) {
  Interp tk;
  Widget frame = Widget::root(tk).create("frame", {"-width", 50, "-height", 50});
  frame.pack();
  tk.update();
  std::vector<std::string> seen;
  frame.bind("<<Probe>>", [&](const Event& event) {
    seen.push_back("widget " + event.widget);
    return Propagation::stop;
  });
  // Tk's default order handles a widget's own bindings before those of "all", so the frame's stop
  // keeps this one from running.
  tk.bind("all", "<<Probe>>", [&](const Event&) {
    seen.push_back("all");
    return Propagation::proceed;
  });
  tk.call({"event", "generate", frame.path(), "<<Probe>>"});
  EXPECT_EQ(seen, std::vector<std::string>{"widget " + frame.path()});

  std::vector<int> deltas;
  tk.bind("all", "<MouseWheel>", [&](const Event& event) {
    deltas.push_back(event.delta);
    return Propagation::proceed;
  });
  tk.call({"event", "generate", frame.path(), "<MouseWheel>", "-delta", -360});
  EXPECT_EQ(deltas, std::vector<int>{-360});
}

TEST(TkInterp, StringVariablesFollowTheirWidgets) {
  Interp tk;
  StringVar text(tk, "first");
  Widget entry = Widget::root(tk).create("ttk::entry", {"-textvariable", text});
  EXPECT_EQ(entry.call({"get"}).str(), "first");
  // Without emptying the entry first, inserting at 0 would give "typedfirst".
  entry.call({"delete", 0, "end"});
  entry.call({"insert", 0, "typed"});
  EXPECT_EQ(text.get(), "typed");
}

TEST(TkInterp, AStringVariableGoesWithItsOwner) {
  Interp tk;
  std::string first_name;
  {
    StringVar text(tk, "first");
    first_name = text.name();
    tk.call({"trace", "add", "variable", text.name(), "write", callback([] {})});
    StringVar moved(std::move(text));
    EXPECT_EQ(moved.name(), first_name);
    EXPECT_TRUE(tk.var_exists(first_name));
    moved = StringVar(tk, "second");  // the first variable goes when another takes its place
    EXPECT_FALSE(tk.var_exists(first_name));
    EXPECT_TRUE(tk.var_exists(moved.name()));
    first_name = moved.name();
  }
  EXPECT_FALSE(tk.var_exists(first_name));
  EXPECT_EQ(tk.eval({"info", "vars", "::pinemoth::variable*"}), "");
}

// Replacing the process's standard output and error (as a capture of them does) closes the handles
// that were under them, and the next files opened get those handles again. Tcl's own standard
// channels would still hold the old handles, and on Windows Tcl then refuses to open such a file:
// a later interpreter could not read init.tcl. Its standard channels write through the C++
// streams instead, and so reach whatever stands there now.
TEST(TkInterp, FilesOpenAndOutputArrivesAfterTheStandardStreamsWereReplaced) {
  { Interp first; }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string error;  // caught, so that the capture always ends
  try {
    Interp tk;
    tk.eval({"puts", "stdout", "to standard output"});
    tk.eval({"puts", "stderr", "to standard error"});
  } catch (const TclError& e) {
    error = e.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to standard error\n");
  EXPECT_EQ(error, "");

  Interp tk;  // reads init.tcl and tk.tcl
  // Enough files to take every handle that the capture freed.
  std::vector<std::string> channels;
  const std::string init_script = tk.eval({"file", "join", tk.get_var("::tcl_library"), "init.tcl"});
  for (int i = 0; i < 16; ++i) channels.push_back(tk.eval({"open", init_script}));
  for (const std::string& channel : channels) {
    EXPECT_NE(tk.eval({"gets", channel}), "") << channel;
    tk.eval({"close", channel});
  }
  EXPECT_THROW(tk.eval({"gets", "stdin"}), TclError);  // no standard input through Tcl
}

}  // namespace
}  // namespace pinemoth::tk

namespace pinemoth::tk {
namespace {

TEST(TkInterp, ErrorsReachingTheEventLoopGoToStandardErrorAndTheLoopGoesOn) {
  PINEMOTH_SKIP_UNDER_WINE("under Wine the report on standard error does not reach gtest's capture of it");
  Interp tk;
  int later = 0;
  // Timers made in one pass of the loop run in a later one; timers due together run in one pass.
  // So the first error is followed by more passes, and the second falls in the pass that closes the
  // last window, whatever the machine's speed.
  tk.after(0, [&] {
    // Scheduled before the throw below, so it is already queued when the first handler fails.
    tk.after(0, [&] {
      ++later;
      tk.after(0, [] { throw std::runtime_error("second handler broke"); });
      tk.after(0, [&] { Widget::root(tk).destroy(); });
    });
    throw std::runtime_error("first handler broke");
  });
  testing::internal::CaptureStderr();
  tk.main_loop();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("first handler broke"), std::string::npos) << errors;
  EXPECT_NE(errors.find("second handler broke"), std::string::npos) << errors;
  // The nested timer ran once, which shows that the loop outlived the first error.
  EXPECT_EQ(later, 1);
}

// The program's reporter sees each error that reached the loop, after standard error has; one that
// fails itself is written there too, and the loop goes on.
TEST(TkInterp, BackgroundErrorsReachTheReporter) {
  Interp tk;
  std::vector<std::string> reported;
  tk.on_background_error([&](const std::string& message) {
    reported.push_back(message);
    if (message == "second") throw std::runtime_error("the reporter broke");
  });
  tk.after(0, [] { throw std::runtime_error("first"); });
  tk.after(0, [] { throw std::runtime_error("second"); });
  tk.after(0, [&] { tk.after(0, [&] { Widget::root(tk).destroy(); }); });
  testing::internal::CaptureStderr();
  tk.main_loop();
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_GE(reported.size(), 2u);  // Tk may add errors of its own as the window goes
  EXPECT_EQ(reported[0], "first");
  EXPECT_EQ(reported[1], "second");
  EXPECT_NE(errors.find("background error: first"), std::string::npos) << errors;
  EXPECT_NE(errors.find("the reporter broke"), std::string::npos) << errors;
}

}  // namespace
}  // namespace pinemoth::tk
