#include "platform/process.hpp"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/command_line.hpp"
#include "platform/process_reports.hpp"
#include "platform/process_rules.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows_error.hpp"

namespace pinemoth::platform {

using detail::seconds_text;
using detail::system_error_text;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds poll_interval{10};

DWORD milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

// Closes a kernel handle on every path out of a function.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A handle that a child can be given: inheritable, yet handed only to the child it is listed for.
Handle open_null_device(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle null_device(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!null_device) throw ProcessError("cannot open the null device: " + system_error_text(GetLastError()));
  return null_device;
}

// The attribute list that limits what a child inherits to exactly the handles named in it; without
// it every inheritable handle of this process (sockets, the database) would reach the child.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      throw ProcessError("cannot prepare a child's handles: " + system_error_text(GetLastError()));
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
      throw ProcessError("cannot prepare a child's handles: " + system_error_text(error));
    }
  }
  ~InheritedHandles() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool names_a_folder(const std::string& program) {
  return program.find_first_of("/\\:") != std::string::npos;
}

// A bare program name is looked up on PATH only: the system's own search would try the current
// folder and this program's folder first, where anyone could leave a file of that name.
std::wstring find_program(const std::string& program) {
  const std::wstring name = to_wide(program);
  if (names_a_folder(program)) return name;
  std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  if (!path.empty()) path.resize(GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  for (const auto& candidate : detail::program_candidates(path, name)) {
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return candidate;
  }
  throw ProcessError("cannot start " + program + ": " + system_error_text(ERROR_FILE_NOT_FOUND));
}

struct StartedChild {
  Handle process;
  DWORD pid = 0;
};

// Starts `application` with `arguments` joined into its command line; the child gets exactly the
// three standard handles given (null where it gets none), a process group of its own (so that a
// console's Ctrl-C meant for this program does not reach it) and no console window.
StartedChild create_process(const std::wstring& application, const std::vector<std::string>& arguments,
                            HANDLE input, HANDLE output, HANDLE error_output) {
  const std::string& program = arguments.front();
  std::wstring command_line;
  try {
    command_line = to_wide(windows_command_line(arguments));
  } catch (const std::invalid_argument& error) {
    throw ProcessError("cannot start " + program + ": " + error.what());
  }

  std::vector<HANDLE> inherited;
  for (HANDLE handle : {input, output, error_output}) {
    if (handle != nullptr && std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) {
      inherited.push_back(handle);
    }
  }
  std::optional<InheritedHandles> handle_list;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = error_output;
  DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
  if (!inherited.empty()) {
    handle_list.emplace(inherited);
    startup.lpAttributeList = handle_list->get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  PROCESS_INFORMATION started{};
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
                      flags, nullptr, nullptr, &startup.StartupInfo, &started)) {
    throw ProcessError("cannot start " + program + ": " + system_error_text(GetLastError()));
  }
  CloseHandle(started.hThread);
  return {Handle(started.hProcess), started.dwProcessId};
}

// This program's standard input as a handle that a child may inherit, or none when it has none.
Handle inheritable_standard_input() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return {};
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return Handle(copy);
}

}  // namespace

// --- child processes -------------------------------------------------------------------------

struct ChildProcess::State {
  Handle process;
  DWORD pid = 0;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Closing the handle leaves the program running; Windows keeps no zombie to collect.
ChildProcess::~ChildProcess() = default;

std::int64_t ChildProcess::pid() const { return state_->pid; }

bool ChildProcess::has_ended() { return WaitForSingleObject(state_->process.get(), 0) == WAIT_OBJECT_0; }

void ChildProcess::terminate() {
  if (has_ended()) return;
  if (!TerminateProcess(state_->process.get(), 1)) {
    const DWORD error = GetLastError();
    if (has_ended()) return;  // it ended between the two calls
    throw ProcessError("cannot terminate process " + std::to_string(state_->pid) + ": " + system_error_text(error));
  }
}

int ChildProcess::wait(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const DWORD result = WaitForSingleObject(state_->process.get(), milliseconds_until(deadline));
    if (result == WAIT_OBJECT_0) break;
    if (result == WAIT_FAILED) {
      throw ProcessError("cannot wait for process " + std::to_string(state_->pid) + ": " +
                         system_error_text(GetLastError()));
    }
    if (Clock::now() >= deadline) {
      throw ProcessTimeout("process " + std::to_string(state_->pid) + " did not end within " + seconds_text(limit));
    }
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(state_->process.get(), &exit_code)) {
    throw ProcessError("cannot read the exit code of process " + std::to_string(state_->pid) + ": " +
                       system_error_text(GetLastError()));
  }
  return static_cast<int>(exit_code);
}

std::unique_ptr<ChildProcess> start_process(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) {
    throw ProcessError("cannot start a program: no program given");
  }
  std::wstring application;
  try {
    application = find_program(arguments.front());
  } catch (const std::invalid_argument& error) {
    throw ProcessError("cannot start " + arguments.front() + ": " + error.what());
  }
  const Handle null_device = open_null_device(GENERIC_WRITE);
  const Handle input = inheritable_standard_input();
  StartedChild child = create_process(application, arguments, input.get(), null_device.get(), null_device.get());
  auto state = std::make_unique<ChildProcess::State>();
  state->process = std::move(child.process);
  state->pid = child.pid;
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

// --- running a program to its end with its output captured ----------------------------------

namespace {

struct Pipe {
  Handle read;   // ours
  Handle write;  // the child's
};

Pipe make_output_pipe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inheritable, 0)) {
    throw ProcessError("cannot create a pipe: " + system_error_text(GetLastError()));
  }
  Pipe pipe{Handle(read), Handle(write)};
  SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

// Moves what waits in the pipe into `text`; false once the writing end is closed.
bool drain(const Handle& pipe, std::string& text) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe.get(), nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    char buffer[4096];
    DWORD read = 0;
    if (!ReadFile(pipe.get(), buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr)) return false;
    text.append(buffer, read);
  }
}

// The code page in which console programs write to a pipe: the OEM code page of the system's
// locale. This process's own (CP_OEMCP) is not it: its manifest makes UTF-8 its code page.
UINT console_code_page() {
  DWORD page = 0;
  const int read = GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                                   reinterpret_cast<LPWSTR>(&page), sizeof(page) / sizeof(WCHAR));
  return read > 0 && page != 0 ? page : CP_OEMCP;
}

// Console programs write their output in the OEM code page when it goes to a pipe.
std::string console_output_text(const std::string& bytes) {
  std::wstring wide;
  if (!bytes.empty()) {
    const int size = static_cast<int>(bytes.size());
    const UINT page = console_code_page();
    const int length = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(page, 0, bytes.data(), size, wide.data(), length);
  }
  return detail::console_output_lines(to_utf8(wide));
}

struct CapturedRun {
  int exit_status = 0;
  std::string output;
  std::string error_output;
};

// Runs the program to its end, with standard input from the null device and both outputs captured.
// Throws ProcessError when it cannot start or has not ended by `deadline` (it is then ended).
CapturedRun run_captured(const std::wstring& application, const std::vector<std::string>& arguments,
                         Clock::time_point deadline, milliseconds limit) {
  const Handle null_device = open_null_device(GENERIC_READ);
  Pipe output = make_output_pipe();
  Pipe error_output = make_output_pipe();
  StartedChild child =
      create_process(application, arguments, null_device.get(), output.write.get(), error_output.write.get());
  // Only the child holds the writing ends now, so the pipes close when it ends.
  output.write.reset();
  error_output.write.reset();

  std::string output_bytes;
  std::string error_bytes;
  // One thread polls both pipes, so that neither can fill up and stall the child while the other
  // is read, and the deadline holds even if the child's children keep a pipe open.
  for (;;) {
    const bool output_open = drain(output.read, output_bytes);
    const bool error_open = drain(error_output.read, error_bytes);
    if (WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0) {
      drain(output.read, output_bytes);
      drain(error_output.read, error_bytes);
      break;
    }
    if (Clock::now() >= deadline) {
      TerminateProcess(child.process.get(), 1);
      throw ProcessError(arguments.front() + " did not finish within " + seconds_text(limit));
    }
    if (!output_open && !error_open) {
      WaitForSingleObject(child.process.get(), milliseconds_until(deadline));
    } else {
      Sleep(static_cast<DWORD>(std::min<DWORD>(poll_interval.count(), milliseconds_until(deadline))));
    }
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(child.process.get(), &exit_code);
  return {static_cast<int>(exit_code), console_output_text(output_bytes), console_output_text(error_bytes)};
}

// taskkill from the system folder, not whichever file of that name a PATH or a current folder
// offers first.
std::wstring taskkill_program() {
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length >= folder.size()) {
    folder.resize(length);
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0) throw ProcessError("cannot start taskkill: " + system_error_text(GetLastError()));
  folder.resize(length);
  return folder + L"\\taskkill.exe";
}

// --- the tree of a process -------------------------------------------------------------------

struct TreeMember {
  DWORD pid = 0;
  Handle process;  // held open, so that the id cannot pass to a new process meanwhile
  ULONGLONG created = 0;
};

std::optional<TreeMember> open_member(DWORD pid) {
  TreeMember member;
  member.pid = pid;
  member.process = Handle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!member.process) return std::nullopt;
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(member.process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
  member.created = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return member;
}

std::vector<detail::ListedProcess> list_processes() {
  const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) throw ProcessError("cannot list processes: " + system_error_text(GetLastError()));
  std::vector<detail::ListedProcess> listing;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    listing.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  }
  return listing;
}

// The root and its descendants as they stand now, each held open while it is examined.
std::vector<TreeMember> list_tree(TreeMember root) {
  std::map<DWORD, TreeMember> opened;
  const auto members = detail::process_tree(root.pid, root.created, list_processes(),
                                            [&](std::uint32_t pid) -> std::optional<std::uint64_t> {
                                              auto member = open_member(pid);
                                              if (!member) return std::nullopt;
                                              const ULONGLONG created = member->created;
                                              opened.emplace(pid, std::move(*member));
                                              return created;
                                            });
  std::vector<TreeMember> tree;
  tree.push_back(std::move(root));
  for (std::size_t i = 1; i < members.size(); ++i) tree.push_back(std::move(opened.at(members[i])));
  return tree;
}

}  // namespace

TreeEndResult end_process_tree(std::int64_t pid, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const std::string pid_text = std::to_string(pid);
  TreeEndResult result;
  auto root = pid > 0 && pid <= MAXDWORD ? open_member(static_cast<DWORD>(pid)) : std::nullopt;
  if (root && WaitForSingleObject(root->process.get(), 0) == WAIT_OBJECT_0) root.reset();
  if (!root) return detail::no_such_process(pid);
  if (root->pid == GetCurrentProcessId()) return detail::refused_own_process(pid);
  const auto tree = list_tree(std::move(*root));
  // taskkill cannot be told to spare one member of the tree, so a tree that holds this program is
  // left whole.
  for (const auto& member : tree) {
    if (member.pid == GetCurrentProcessId()) {
      result.exit_status = 1;
      result.error_output = "ERROR: The process with PID " + pid_text + " has this program among its descendants.";
      return result;
    }
  }

  const CapturedRun run = run_captured(taskkill_program(), {"taskkill", "/PID", pid_text, "/T", "/F"}, deadline, limit);
  result.exit_status = run.exit_status;
  result.output = run.output;
  result.error_output = run.error_output;
  if (result.exit_status != 0) return result;

  // taskkill has asked for the end of each of them; the tree is ended once each has gone.
  for (const auto& member : tree) {
    if (WaitForSingleObject(member.process.get(), milliseconds_until(deadline)) != WAIT_OBJECT_0) {
      throw ProcessError("the process tree of PID " + pid_text + " did not end within " + seconds_text(limit));
    }
  }
  return result;
}

// Windows has no superuser whose browser would need its sandbox turned off.
bool runs_as_root() { return false; }

}  // namespace pinemoth::platform
