#pragma once
// Widgets, variables, styles and images over the binding of "tk/interp.hpp". A Widget is a window
// path with the interpreter it lives in; it owns nothing, so a copy names the same window and a
// Widget may outlive its window (exists() then answers false).
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.hpp"

namespace pinemoth::tk {

// Options as alternating names and values: {"-text", "OK", "-width", 20}.
using Options = std::vector<Value>;

class Widget {
 public:
  Widget() = default;
  Widget(Interp& interp, std::string path) : interp_(&interp), path_(std::move(path)) {}

  // The main window ".".
  static Widget root(Interp& interp) { return Widget(interp, "."); }

  // Makes a child of `kind` ("ttk::button", "toplevel", ...) with a fresh path below this one.
  // Callbacks among the options live as long as the child.
  Widget create(const std::string& kind, const Options& options = {}) const;

  bool valid() const { return interp_ != nullptr; }
  const std::string& path() const { return path_; }
  Interp& interp() const { return *interp_; }
  bool exists() const;
  std::string widget_class() const;  // winfo class
  std::vector<Widget> children() const;

  // <path> configure ... ; <path> cget <option>.
  void configure(const Options& options) const;
  std::string cget(const std::string& option) const;
  // Any other subcommand of the widget: <path> <words...>.
  Value call(const std::vector<Value>& words) const;

  void pack(const Options& options = {}) const;
  void grid(const Options& options = {}) const;
  void destroy() const;
  // ttk widgets' state: "disabled", "!disabled", ...; instate for a test.
  void state(const std::string& flags) const;
  bool instate(const std::string& flags) const;

  std::string bind(const std::string& sequence, EventHandler handler, bool add = false) const;

  // winfo <what> of this window, as a whole number (reqwidth, rootx, width, ...).
  long long winfo(const std::string& what) const;

  // Waits, handling events, until this window is destroyed (tkwait window).
  void wait_window() const;

  bool operator==(const Widget& other) const { return interp_ == other.interp_ && path_ == other.path_; }

 private:
  Interp* interp_ = nullptr;
  std::string path_;
};

// A Tcl variable of its own name, for -textvariable and -variable options. It owns the variable:
// the variable (with its traces) goes when the StringVar is destroyed or assigned another, so a
// page made anew at each visit leaves none behind. Move-only; it must not outlive its interpreter.
class StringVar {
 public:
  StringVar() = default;
  StringVar(Interp& interp, const std::string& value = "");
  ~StringVar();
  StringVar(const StringVar&) = delete;
  StringVar& operator=(const StringVar&) = delete;
  StringVar(StringVar&& other) noexcept;
  StringVar& operator=(StringVar&& other) noexcept;
  const std::string& name() const { return name_; }
  std::string get() const;
  void set(const std::string& value) const;
  // The name, to be passed as a -textvariable option.
  operator Value() const { return Value(name_); }

 private:
  void release() noexcept;

  Interp* interp_ = nullptr;
  std::string name_;
};

// The themed-widget style engine (ttk::style).
class Style {
 public:
  Style() = default;
  explicit Style(Interp& interp) : interp_(&interp) {}
  void theme_use(const std::string& theme) const;
  std::string theme() const;
  void configure(const std::string& style, const Options& options) const;
  // ttk::style map <style> <option> {state value state value ...}
  void map(const std::string& style, const std::string& option, const std::vector<std::string>& state_values) const;
  std::string lookup(const std::string& style, const std::string& option, const std::string& state = "") const;
  std::string map_of(const std::string& style, const std::string& option) const;

 private:
  Interp* interp_ = nullptr;
};

// A photo image; deleted only by delete_image(), so that widgets showing it keep it.
class Photo {
 public:
  Photo() = default;
  static Photo from_file(Interp& interp, const std::string& file);  // throws TclError
  const std::string& name() const { return name_; }
  bool valid() const { return interp_ != nullptr; }
  int width() const;
  int height() const;
  // A new image of every factor-th pixel of this one.
  Photo subsample(int factor) const;
  void delete_image() const;
  operator Value() const { return Value(name_); }

 private:
  Photo(Interp& interp, std::string name) : interp_(&interp), name_(std::move(name)) {}
  Interp* interp_ = nullptr;
  std::string name_;
};

}  // namespace pinemoth::tk
