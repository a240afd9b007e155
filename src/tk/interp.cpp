#include "tk/interp.hpp"

#include <tcl.h>
#include <tk.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/desktop_integration.hpp"
#include "platform/user_dirs.hpp"

namespace pinemoth::tk {
namespace {

Tcl_Obj* new_string(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

// The C++ function behind one Tcl command. Tcl calls the delete procedure when the command goes,
// which may happen while the function runs (a button whose command destroys the button): Tcl's
// preservation keeps the holder until the outermost run of it returns.
struct CommandHolder {
  std::function<Value(const std::vector<Value>&)> function;
};

void free_holder(char* block) { delete reinterpret_cast<CommandHolder*>(block); }

void delete_holder(ClientData data) { Tcl_EventuallyFree(data, free_holder); }

int run_holder(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* holder = static_cast<CommandHolder*>(data);
  std::vector<Value> arguments;
  for (int i = 1; i < objc; ++i) {
    Tcl_IncrRefCount(objv[i]);
    arguments.push_back(Value::adopt(objv[i]));
  }
  Tcl_Preserve(holder);
  int code = TCL_OK;
  try {
    Value result = holder->function(arguments);
    Tcl_SetObjResult(interp, result.object());
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, new_string(error.what()));
    code = TCL_ERROR;
  } catch (...) {
    Tcl_SetObjResult(interp, new_string("unknown C++ exception"));
    code = TCL_ERROR;
  }
  Tcl_Release(holder);
  return code;
}

// A bound handler asks for Tk's "break" by this result.
const char* const break_marker = "::pinemoth::break";

struct WindowTie {
  Tcl_Interp* interp;
  std::string command;
};

void delete_tied_command(ClientData data) {
  auto* tie = static_cast<WindowTie*>(data);
  if (!Tcl_InterpDeleted(tie->interp)) Tcl_DeleteCommand(tie->interp, tie->command.c_str());
  Tcl_Release(tie->interp);
  delete tie;
}

void on_window_event(ClientData data, XEvent* event) {
  if (event->type != DestroyNotify) return;
  // Tk runs the window's own <Destroy> bindings after this handler, and they may call the command:
  // it goes once the event has been handled. The handler itself goes with its window.
  auto* tie = static_cast<WindowTie*>(data);
  Tcl_Preserve(tie->interp);
  Tcl_DoWhenIdle(delete_tied_command, tie);
}

// The installed program carries Tcl's and Tk's script libraries in the folders "tcl" and "tk" beside
// the executable, where Tcl itself would not look; a library found there is named to Tcl before it
// starts. Without them (a build that uses the system's Tcl) Tcl searches its own places.
void use_bundled_script_libraries(Tcl_Interp* interp) {
  const std::filesystem::path program_dir = platform::executable_dir();
  const struct {
    const char* variable;
    const char* folder;
    const char* script;
  } libraries[] = {{"tcl_library", "tcl", "init.tcl"}, {"tk_library", "tk", "tk.tcl"}};
  for (const auto& library : libraries) {
    const std::filesystem::path folder = program_dir / library.folder;
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder / library.script, error)) continue;
    const std::u8string utf8 = folder.generic_u8string();
    Tcl_SetVar2Ex(interp, library.variable, nullptr,
                  Tcl_NewStringObj(reinterpret_cast<const char*>(utf8.data()), static_cast<int>(utf8.size())),
                  TCL_GLOBAL_ONLY);
  }
}

// Tcl's standard channels. Left to itself, Tcl wraps the process's standard handles once per
// thread, keeps them for the thread's life, and refuses to open a file whose new handle equals one
// of them (on Windows it matches every file it opens against its channels by handle). When anyone
// replaces a standard stream afterwards (redirecting fd 1 or 2 closes the handle under it; a test
// capturing its output does), a later file may get the freed handle, and Tcl fails to open it:
// Tcl_Init then reports "Can't find a usable init.tcl". So Tcl's standard output and error are
// channels of our own that write through the C++ streams, whatever handles lie under them, and
// Tcl has no standard input (nothing here reads it through Tcl).
int stream_close(ClientData, Tcl_Interp*) { return 0; }

int stream_input(ClientData, char*, int, int* error) {
  *error = EINVAL;
  return -1;
}

int stream_output(ClientData data, const char* bytes, int count, int*) {
  std::ostream& stream = *static_cast<std::ostream*>(data);
  stream.write(bytes, count);
  stream.flush();
  return count;
}

void stream_watch(ClientData, int) {}

int stream_handle(ClientData, int, ClientData*) { return TCL_ERROR; }

Tcl_ChannelType stream_channel_type = {
    const_cast<char*>("pinemoth_stream"),
    TCL_CHANNEL_VERSION_5,
    stream_close,
    stream_input,
    stream_output,
    nullptr,  // seek
    nullptr,  // set option
    nullptr,  // get option
    stream_watch,
    stream_handle,
    nullptr,  // close2
    nullptr,  // block mode
    nullptr,  // flush
    nullptr,  // handler
    nullptr,  // wide seek
    nullptr,  // thread action
    nullptr,  // truncate
};

void use_stream_channel(const char* name, std::ostream& stream, const char* buffering, int type) {
  Tcl_Channel channel = Tcl_CreateChannel(&stream_channel_type, name, &stream, TCL_WRITABLE);
  Tcl_SetChannelOption(nullptr, channel, "-buffering", buffering);
  // The C++ stream makes the platform's line ends itself.
  Tcl_SetChannelOption(nullptr, channel, "-translation", "lf");
  // Held for the thread's life, as Tcl holds its own standard channels.
  Tcl_RegisterChannel(nullptr, channel);
  Tcl_SetStdChannel(channel, type);
}

// Once in every thread that makes an interpreter, before its first one asks for them.
void use_stream_standard_channels() {
  thread_local bool done = false;
  if (done) return;
  done = true;
  Tcl_SetStdChannel(nullptr, TCL_STDIN);
  use_stream_channel("stdout", std::cout, "line", TCL_STDOUT);
  use_stream_channel("stderr", std::cerr, "none", TCL_STDERR);
}

}  // namespace

// ---- Value ----

Value::Value() : Value(std::string_view()) {}
Value::Value(const char* text) : Value(std::string_view(text ? text : "")) {}
Value::Value(std::string_view text) : object_(new_string(text)) { Tcl_IncrRefCount(object_); }
Value::Value(const std::string& text) : Value(std::string_view(text)) {}
Value::Value(int number) : Value(static_cast<long long>(number)) {}
Value::Value(long number) : Value(static_cast<long long>(number)) {}
Value::Value(long long number) : object_(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(number))) {
  Tcl_IncrRefCount(object_);
}
Value::Value(double number) : object_(Tcl_NewDoubleObj(number)) { Tcl_IncrRefCount(object_); }
Value::Value(bool flag) : object_(Tcl_NewBooleanObj(flag ? 1 : 0)) { Tcl_IncrRefCount(object_); }
Value::Value(std::initializer_list<Value> items) : Value(std::vector<Value>(items)) {}
Value::Value(const std::vector<Value>& items) : object_(Tcl_NewListObj(0, nullptr)) {
  Tcl_IncrRefCount(object_);
  for (const Value& item : items) Tcl_ListObjAppendElement(nullptr, object_, item.object());
}
Value::Value(Callback function) : Value(std::string_view()) {
  callback_ = std::make_shared<Callback>(std::move(function));
}

Value Value::list(const std::vector<std::string>& items) {
  std::vector<Value> values(items.begin(), items.end());
  return Value(values);
}

Value Value::adopt(Tcl_Obj* object) {
  Value value;
  Tcl_DecrRefCount(value.object_);
  value.object_ = object;
  return value;
}

Value::Value(const Value& other) : object_(other.object_), callback_(other.callback_) {
  if (object_) Tcl_IncrRefCount(object_);
}
Value& Value::operator=(const Value& other) {
  if (this != &other) {
    if (other.object_) Tcl_IncrRefCount(other.object_);
    if (object_) Tcl_DecrRefCount(object_);
    object_ = other.object_;
    callback_ = other.callback_;
  }
  return *this;
}
Value::Value(Value&& other) noexcept : object_(other.object_), callback_(std::move(other.callback_)) {
  other.object_ = nullptr;
}
Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    if (object_) Tcl_DecrRefCount(object_);
    object_ = other.object_;
    callback_ = std::move(other.callback_);
    other.object_ = nullptr;
  }
  return *this;
}
Value::~Value() {
  if (object_) Tcl_DecrRefCount(object_);
}

std::string Value::str() const {
  if (!object_) return {};
  int length = 0;
  const char* text = Tcl_GetStringFromObj(object_, &length);
  return std::string(text, static_cast<std::size_t>(length));
}

long long Value::to_int() const {
  Tcl_WideInt number = 0;
  if (!object_ || Tcl_GetWideIntFromObj(nullptr, object_, &number) != TCL_OK)
    throw TclError("expected integer but got \"" + str() + "\"");
  return static_cast<long long>(number);
}

double Value::to_double() const {
  double number = 0;
  if (!object_ || Tcl_GetDoubleFromObj(nullptr, object_, &number) != TCL_OK)
    throw TclError("expected floating-point number but got \"" + str() + "\"");
  return number;
}

bool Value::to_bool() const {
  int flag = 0;
  if (!object_ || Tcl_GetBooleanFromObj(nullptr, object_, &flag) != TCL_OK)
    throw TclError("expected boolean value but got \"" + str() + "\"");
  return flag != 0;
}

std::vector<Value> Value::items() const {
  int count = 0;
  Tcl_Obj** elements = nullptr;
  if (!object_ || Tcl_ListObjGetElements(nullptr, object_, &count, &elements) != TCL_OK)
    throw TclError("malformed list \"" + str() + "\"");
  std::vector<Value> result;
  for (int i = 0; i < count; ++i) {
    Tcl_IncrRefCount(elements[i]);
    result.push_back(adopt(elements[i]));
  }
  return result;
}

// ---- Interp ----

Interp::Interp() {
  // Tcl and Tk keep process-wide state past the last interpreter (the display connection, Tk's font
  // cache); Tcl_Finalize frees it at exit. Registered here, it runs after every interpreter made
  // before exit is gone, static ones included, and before the font library is released.
  static const bool tcl_ready = [] {
    Tcl_FindExecutable(nullptr);
    platform::release_fonts_at_exit();
    std::atexit(Tcl_Finalize);
    return true;
  }();
  (void)tcl_ready;
  use_stream_standard_channels();
  interp_ = Tcl_CreateInterp();
  use_bundled_script_libraries(interp_);
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    const std::string message = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw TclError(message);
  }
  // Errors that reach the event loop go to standard error and the program's reporter, not to Tk's
  // error dialog.
  const std::string reporter = command(std::function<Value(const std::vector<Value>&)>(
      [this](const std::vector<Value>& arguments) -> Value {
        std::string details;
        if (arguments.size() > 1) {
          Tcl_Obj* key = new_string("-errorinfo");
          Tcl_IncrRefCount(key);
          Tcl_Obj* info = nullptr;
          Tcl_DictObjGet(nullptr, arguments[1].object(), key, &info);
          Tcl_DecrRefCount(key);
          if (info) details = Tcl_GetString(info);
        }
        background_error(arguments.empty() ? std::string() : arguments[0].str(), details);
        return Value();
      }));
  call({"interp", "bgerror", "", reporter});
}

void Interp::on_background_error(std::function<void(const std::string& message)> report) {
  report_ = report ? std::make_shared<std::function<void(const std::string&)>>(std::move(report)) : nullptr;
}

void Interp::background_error(const std::string& message, const std::string& details) {
  std::cerr << "background error: " << message << '\n';
  if (!details.empty()) std::cerr << details << '\n';
  std::cerr.flush();
  // A reporter replaced while it runs (its window rebuilt, say) stays alive until it returns.
  const auto report = report_;
  if (!report) return;
  try {
    (*report)(message);
  } catch (const std::exception& error) {
    std::cerr << "background error while reporting it: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "background error while reporting it\n";
  }
}

Interp::~Interp() {
  if (!interp_) return;
  // Windows first, while the commands they are tied to still exist.
  if (Tk_MainWindow(interp_) != nullptr) {
    Tcl_Obj* words[2] = {new_string("destroy"), new_string(".")};
    for (Tcl_Obj* word : words) Tcl_IncrRefCount(word);
    Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
  }
  Tcl_DeleteInterp(interp_);
}

Value Interp::call(const std::vector<Value>& words, const std::string& owner) {
  std::vector<Tcl_Obj*> objects;
  objects.reserve(words.size());
  std::vector<Value> made;  // command names of pending callbacks, kept alive for the call
  std::vector<std::string> new_commands;
  for (const Value& word : words) {
    if (const Callback* pending = word.pending_callback()) {
      new_commands.push_back(command(pending->run));
      made.emplace_back(new_commands.back());
      objects.push_back(made.back().object());
    } else {
      objects.push_back(word.object());
    }
  }
  const int code = Tcl_EvalObjv(interp_, static_cast<int>(objects.size()), objects.data(), TCL_EVAL_GLOBAL);
  if (code != TCL_OK) {
    const std::string message = Tcl_GetStringResult(interp_);
    for (const std::string& name : new_commands) delete_command(name);
    throw TclError(message);
  }
  Tcl_Obj* result = Tcl_GetObjResult(interp_);
  Tcl_IncrRefCount(result);
  Value value = Value::adopt(result);
  if (!owner.empty()) {
    for (const std::string& name : new_commands) tie_to_window(name, owner);
  }
  return value;
}

std::string Interp::command(std::function<void()> function, const std::string& owner) {
  return command(std::function<Value(const std::vector<Value>&)>(
                     [function = std::move(function)](const std::vector<Value>&) {
                       function();
                       return Value();
                     }),
                 owner);
}

std::string Interp::command(std::function<Value(const std::vector<Value>&)> function, const std::string& owner) {
  const std::string name = unique_name("::pinemoth::command");
  auto* holder = new CommandHolder{std::move(function)};
  Tcl_CreateObjCommand(interp_, name.c_str(), run_holder, holder, delete_holder);
  if (!owner.empty()) tie_to_window(name, owner);
  return name;
}

void Interp::delete_command(const std::string& name) { Tcl_DeleteCommand(interp_, name.c_str()); }

void Interp::tie_to_window(const std::string& command_name, const std::string& path) {
  Tk_Window main = Tk_MainWindow(interp_);
  Tk_Window window = main ? Tk_NameToWindow(interp_, path.c_str(), main) : nullptr;
  if (!window) {
    Tcl_ResetResult(interp_);
    return;
  }
  Tk_CreateEventHandler(window, StructureNotifyMask, on_window_event, new WindowTie{interp_, command_name});
}

std::string Interp::bind(const std::string& tag, const std::string& sequence, EventHandler handler, bool add) {
  const std::string name = command(std::function<Value(const std::vector<Value>&)>(
      [handler = std::move(handler)](const std::vector<Value>& fields) -> Value {
        Event event;
        auto number = [&](std::size_t i) {
          if (i >= fields.size()) return 0;
          Tcl_WideInt n = 0;
          return Tcl_GetWideIntFromObj(nullptr, fields[i].object(), &n) == TCL_OK ? static_cast<int>(n) : 0;
        };
        if (!fields.empty()) event.widget = fields[0].str();
        event.button = number(1);
        event.delta = number(2);
        event.x = number(3);
        event.y = number(4);
        event.width = number(5);
        event.height = number(6);
        if (fields.size() > 7) event.keysym = fields[7].str();
        return handler(event) == Propagation::stop ? Value(break_marker) : Value();
      }));
  // The binding's script is a list of our command's name and Tk's %-fields, which Tk substitutes as
  // list elements; a handler that asks to stop makes the script end with "break".
  const Value invocation = Value({name, "%W", "%b", "%D", "%x", "%y", "%w", "%h", "%K"});
  const std::string script = std::string(add ? "+" : "") + "if {[" + invocation.str() + "] eq {" + break_marker +
                             "}} break";
  // Bindings on a window path go with the window; those on a class or "all" live on.
  if (!tag.empty() && tag[0] == '.') tie_to_window(name, tag);
  call({"bind", tag, sequence, script});
  return name;
}

void Interp::unbind(const std::string& tag, const std::string& sequence) { call({"bind", tag, sequence, ""}); }

std::string Interp::after(int milliseconds, std::function<void()> function) {
  auto name = std::make_shared<std::string>();
  *name = command([this, name, function = std::move(function)] {
    const std::string own = *name;
    // Deleted after its one run; the holder outlives the deletion until the call returns.
    delete_command(own);
    function();
  });
  return call({"after", milliseconds, *name}).str();
}

void Interp::after_cancel(const std::string& id) { call({"after", "cancel", id}); }

void Interp::set_var(const std::string& name, const Value& value) {
  if (!Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, value.object(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw TclError(Tcl_GetStringResult(interp_));
}

std::string Interp::get_var(const std::string& name) const {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value ? std::string(Tcl_GetString(value)) : std::string();
}

bool Interp::var_exists(const std::string& name) const {
  return Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY) != nullptr;
}

void Interp::unset_var(const std::string& name) noexcept {
  if (interp_ == nullptr || Tcl_InterpDeleted(interp_)) return;
  Tcl_UnsetVar2(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

bool Interp::window_exists(const std::string& path) {
  if (Tk_MainWindow(interp_) == nullptr) return false;
  return call({"winfo", "exists", path}).str() == "1";
}

void Interp::main_loop() {
  while (Tk_GetNumMainWindows() > 0) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  // Tcl reports background errors from an idle task: one raised in the pass that closed the last
  // window would otherwise go unreported. Idle tasks queued so far run once; none can wait.
  Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT);
}

bool Interp::do_one_event(bool wait) { return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0; }

void Interp::update() { call({"update"}); }
void Interp::update_idletasks() { call({"update", "idletasks"}); }

std::string Interp::unique_name(std::string_view prefix) { return std::string(prefix) + std::to_string(++next_id_); }

}  // namespace pinemoth::tk
