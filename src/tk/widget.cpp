/*
 * Turns operations on widgets, variables, styles and images into Tcl commands. Methods build a
 * list of words, with the caller's options after the fixed ones, and pass it to the interpreter,
 * so a failing command comes back as a TclError. Widget, Style and Photo are plain handles whose
 * destruction changes nothing in Tcl; StringVar alone removes its variable when it goes.
 */
#include "tk/widget.hpp"

#include <utility>

namespace pinemoth::tk {

// The main window's path is already the separator, so a child "w" of "." is ".w", while one of
// ".a" is ".a.w".
Widget Widget::create(const std::string& kind, const Options& options) const {
  const std::string name = interp_->unique_name("w");
  const std::string child = path_ == "." ? "." + name : path_ + "." + name;
  std::vector<Value> words{kind, child};
  words.insert(words.end(), options.begin(), options.end());
  // Naming the child as owner lets commands made from callbacks in the options go when it is
  // destroyed.
  interp_->call(words, child);
  return Widget(*interp_, child);
}

// The pointer is tested first so that a default-made Widget answers false; the other methods here
// dereference it untested.
bool Widget::exists() const { return interp_ && interp_->window_exists(path_); }

std::string Widget::widget_class() const { return interp_->eval({"winfo", "class", path_}); }

std::vector<Widget> Widget::children() const {
  std::vector<Widget> result;
  for (const Value& child : interp_->call({"winfo", "children", path_}).items())
    result.emplace_back(*interp_, child.str());
  return result;
}

void Widget::configure(const Options& options) const {
  std::vector<Value> words{path_, "configure"};
  words.insert(words.end(), options.begin(), options.end());
  // The owner ties a callback given here to the life of the window, not to that of the option
  // holding it.
  interp_->call(words, path_);
}

std::string Widget::cget(const std::string& option) const { return interp_->eval({path_, "cget", option}); }

Value Widget::call(const std::vector<Value>& words) const {
  std::vector<Value> all{path_};
  all.insert(all.end(), words.begin(), words.end());
  return interp_->call(all, path_);
}

void Widget::pack(const Options& options) const {
  std::vector<Value> words{"pack", path_};
  words.insert(words.end(), options.begin(), options.end());
  // No owner is passed, so a callback among these options would live as long as the interpreter.
  interp_->call(words);
}

void Widget::grid(const Options& options) const {
  std::vector<Value> words{"grid", path_};
  words.insert(words.end(), options.begin(), options.end());
  interp_->call(words);
}

void Widget::destroy() const { interp_->call({"destroy", path_}); }

void Widget::state(const std::string& flags) const { interp_->call({path_, "state", flags}); }

bool Widget::instate(const std::string& flags) const { return interp_->call({path_, "instate", flags}).to_bool(); }

std::string Widget::bind(const std::string& sequence, EventHandler handler, bool add) const {
  return interp_->bind(path_, sequence, std::move(handler), add);
}

// An answer that is no integer, such as that of "class", throws TclError.
long long Widget::winfo(const std::string& what) const { return interp_->call({"winfo", what, path_}).to_int(); }

// Other handlers run during the wait and may change or destroy widgets the caller still holds.
void Widget::wait_window() const { interp_->call({"tkwait", "window", path_}); }

StringVar::StringVar(Interp& interp, const std::string& value)
    : interp_(&interp), name_(interp.unique_name("::pinemoth::variable")) {
  set(value);
}

StringVar::~StringVar() { release(); }

StringVar::StringVar(StringVar&& other) noexcept
    : interp_(std::exchange(other.interp_, nullptr)), name_(std::move(other.name_)) {
  // A moved-from string has an unspecified value, so it is cleared. The source then holds neither
  // interpreter nor name, and the variable is unset just once.
  other.name_.clear();
}

StringVar& StringVar::operator=(StringVar&& other) noexcept {
  // Without this test, assigning an object to itself would unset the variable it should keep.
  if (this != &other) {
    release();
    interp_ = std::exchange(other.interp_, nullptr);
    name_ = std::move(other.name_);
    other.name_.clear();
  }
  return *this;
}

void StringVar::release() noexcept {
  // Nothing is owned after default construction, a move or an earlier release.
  if (interp_ == nullptr || name_.empty()) return;
  interp_->unset_var(name_);
  interp_ = nullptr;
  name_.clear();
}

std::string StringVar::get() const { return interp_->get_var(name_); }
void StringVar::set(const std::string& value) const { interp_->set_var(name_, value); }

void Style::theme_use(const std::string& theme) const { interp_->call({"ttk::style", "theme", "use", theme}); }
std::string Style::theme() const { return interp_->eval({"ttk::style", "theme", "use"}); }

void Style::configure(const std::string& style, const Options& options) const {
  std::vector<Value> words{"ttk::style", "configure", style};
  words.insert(words.end(), options.begin(), options.end());
  interp_->call(words);
}

void Style::map(const std::string& style, const std::string& option,
                const std::vector<std::string>& state_values) const {
  // The pairs travel as one Tcl list. Tk takes the first state that matches, so their order
  // matters.
  interp_->call({"ttk::style", "map", style, option, Value::list(state_values)});
}

std::string Style::lookup(const std::string& style, const std::string& option, const std::string& state) const {
  if (state.empty()) return interp_->eval({"ttk::style", "lookup", style, option});
  return interp_->eval({"ttk::style", "lookup", style, option, state});
}

std::string Style::map_of(const std::string& style, const std::string& option) const {
  return interp_->eval({"ttk::style", "map", style, option});
}

Photo Photo::from_file(Interp& interp, const std::string& file) {
  const std::string name = interp.unique_name("::pinemoth::image");
  interp.call({"image", "create", "photo", name, "-file", file});
  return Photo(interp, name);
}

int Photo::width() const { return static_cast<int>(interp_->call({"image", "width", name_}).to_int()); }
int Photo::height() const { return static_cast<int>(interp_->call({"image", "height", name_}).to_int()); }

// Factor 2 makes a 50x30 image of a 100x60 one; the source stays as it is.
Photo Photo::subsample(int factor) const {
  const std::string name = interp_->unique_name("::pinemoth::image");
  interp_->call({"image", "create", "photo", name});
  try {
    interp_->call({name, "copy", name_, "-subsample", factor, factor});
  } catch (...) {
    // No Photo names the new image yet, so it would stay in the interpreter for good if the copy
    // failed.
    interp_->call({"image", "delete", name});
    throw;
  }
  return Photo(*interp_, name);
}

// Copies of this Photo share the name, and valid() stays true after the deletion.
void Photo::delete_image() const { interp_->call({"image", "delete", name_}); }

}  // namespace pinemoth::tk
