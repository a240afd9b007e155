#pragma once
// A thin binding over the Tcl/Tk C API. One interpreter, on the thread that made it (the main
// thread); nothing of it may be touched from another thread.
//
// Commands are called as object vectors: every argument becomes one Tcl word as it is, so no value
// is ever parsed as script text. C++ function objects become Tcl commands; an exception escaping one
// becomes a Tcl error with the exception's text, and a Tcl error of a call becomes a TclError with
// Tcl's message. Errors that reach the event loop (a failed binding, command or timer) are written to
// standard error, as a plain Tk program does, then handed to the reporter that the program set (to
// show them in its window), and the loop goes on.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

namespace pinemoth::tk {

class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A C++ function to be turned into a Tcl command where a widget option or a call wants one.
struct Callback {
  std::function<void()> run;
};
inline Callback callback(std::function<void()> run) { return Callback{std::move(run)}; }

// One Tcl value (a reference-counted Tcl_Obj). Made from texts, numbers, booleans, lists of values,
// or a Callback (which becomes a command name when the value is used in a call).
class Value {
 public:
  Value();
  Value(const char* text);
  Value(std::string_view text);
  Value(const std::string& text);
  Value(int number);
  Value(long number);
  Value(long long number);
  Value(double number);
  Value(bool flag);
  Value(std::initializer_list<Value> items);  // a Tcl list
  Value(const std::vector<Value>& items);     // a Tcl list
  Value(Callback function);
  static Value list(const std::vector<std::string>& items);
  static Value adopt(Tcl_Obj* object);  // takes a new reference

  Value(const Value& other);
  Value& operator=(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value();

  Tcl_Obj* object() const { return object_; }
  const Callback* pending_callback() const { return callback_.get(); }

  std::string str() const;
  long long to_int() const;      // throws TclError when the value is no integer
  double to_double() const;      // throws TclError when the value is no number
  bool to_bool() const;          // throws TclError when the value is no boolean
  std::vector<Value> items() const;  // the elements of a list; throws TclError for a malformed list

 private:
  Tcl_Obj* object_ = nullptr;
  std::shared_ptr<Callback> callback_;
};

// What a bound event handler sees of its event (Tk's %-fields).
struct Event {
  std::string widget;   // %W
  int button = 0;       // %b (0 when the event has no button)
  int delta = 0;        // %D (0 when the event has no delta)
  int x = 0, y = 0;     // %x %y
  int width = 0, height = 0;  // %w %h
  std::string keysym;   // %K
};
enum class Propagation { proceed, stop };  // stop: Tk's "break", no further binding tags
using EventHandler = std::function<Propagation(const Event&)>;

class Interp {
 public:
  // Creates the interpreter and loads Tcl and Tk into it (which needs a display). Throws TclError.
  Interp();
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // Calls one command with its words; returns its result. Pending callbacks among the words become
  // commands that live as long as the interpreter unless `owner` names a window whose destruction
  // deletes them.
  Value call(const std::vector<Value>& words, const std::string& owner = "");
  std::string eval(const std::vector<Value>& words) { return call(words).str(); }

  // A Tcl command made from `function`; its name. The command is deleted with the window `owner`
  // (a window path) when one is given and exists (once the destruction has been handled), else it
  // lives as long as the interpreter.
  std::string command(std::function<void()> function, const std::string& owner = "");
  std::string command(std::function<Value(const std::vector<Value>&)> function, const std::string& owner = "");
  void delete_command(const std::string& name);
  // Deletes `command_name` when the window `path` is destroyed.
  void tie_to_window(const std::string& command_name, const std::string& path);

  // Event bindings: `tag` is a window path, a class or "all". With `add` the handler joins what is
  // bound already (Tk's "+"); without it, it replaces it. The handler's command name: it goes with
  // the window for a window path, else it lives until delete_command().
  std::string bind(const std::string& tag, const std::string& sequence, EventHandler handler, bool add = false);
  void unbind(const std::string& tag, const std::string& sequence);

  // Timers: runs `function` once after `milliseconds`; the timer's id.
  std::string after(int milliseconds, std::function<void()> function);
  void after_cancel(const std::string& id);

  // Global variables.
  void set_var(const std::string& name, const Value& value);
  std::string get_var(const std::string& name) const;  // empty text for a missing variable
  bool var_exists(const std::string& name) const;
  // Removes the variable and its traces; nothing when there is none.
  void unset_var(const std::string& name) noexcept;

  bool window_exists(const std::string& path);
  // Errors that reached the event loop: `report` gets each one's message once it has been written
  // to standard error. It runs on this thread, inside the loop, and may run an event loop of its
  // own (a modal dialog); an error it raises is written to standard error too.
  void on_background_error(std::function<void(const std::string& message)> report);
  // Reports an error that an event handler caught but could not handle, as one that reached the
  // event loop: `message` and `details` (Tcl's error trace, say) go to standard error, `message` to
  // the reporter.
  void background_error(const std::string& message, const std::string& details = "");

  // Runs the event loop until every main window is gone.
  void main_loop();
  // Handles one pending event (or waits for one when `wait`); false when nothing was handled.
  bool do_one_event(bool wait = false);
  // Handles every pending event and idle task (Tk's update), or idle tasks only.
  void update();
  void update_idletasks();
  // A name no other call of this interpreter returned, for widgets, variables and images.
  std::string unique_name(std::string_view prefix);

  Tcl_Interp* raw() const { return interp_; }

  // How many screen pixels the window code's layout sizes take per pixel of a 96-DPI screen: set
  // once by whoever builds the main window (app/layout_scale.hpp), 1 until then.
  double layout_factor() const { return layout_factor_; }
  void set_layout_factor(double factor) { layout_factor_ = factor; }

 private:
  Tcl_Interp* interp_ = nullptr;
  double layout_factor_ = 1.0;
  std::uint64_t next_id_ = 0;
  std::shared_ptr<std::function<void(const std::string&)>> report_;
};

}  // namespace pinemoth::tk
