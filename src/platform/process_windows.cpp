// Placeholder until the Windows half of the process layer lands: enough for the Windows build's
// tests to start and end programs (CreateProcessW with the usual command-line quoting,
// TerminateProcess); ending a tree goes through taskkill.
#include <windows.h>

#include <string>

#include "platform/process.hpp"

namespace pinemoth::platform {
namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// One argument as the C runtime's parser reads it back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}


}  // namespace

struct ChildProcess::State {
  PROCESS_INFORMATION info{};
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::~ChildProcess() {
  CloseHandle(state_->info.hProcess);
  CloseHandle(state_->info.hThread);
}
std::int64_t ChildProcess::pid() const { return state_->info.dwProcessId; }
bool ChildProcess::has_ended() { return WaitForSingleObject(state_->info.hProcess, 0) == WAIT_OBJECT_0; }
void ChildProcess::terminate() {
  if (!has_ended() && !TerminateProcess(state_->info.hProcess, 1)) throw ProcessError("cannot end the process");
}
int ChildProcess::wait(std::chrono::milliseconds limit) {
  if (WaitForSingleObject(state_->info.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    throw ProcessTimeout("the process did not end in time");
  }
  DWORD code = 0;
  GetExitCodeProcess(state_->info.hProcess, &code);
  return static_cast<int>(code);
}

std::unique_ptr<ChildProcess> start_process(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw ProcessError("cannot start a program: no program named");
  std::wstring line;
  for (const std::string& argument : arguments) append_quoted(line, widen(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  auto state = std::make_unique<ChildProcess::State>();
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &state->info)) {
    throw ProcessError("cannot start " + arguments[0] + ": error " + std::to_string(GetLastError()));
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

TreeEndResult end_process_tree(std::int64_t pid, std::chrono::milliseconds limit) {
  auto taskkill = start_process({"taskkill", "/PID", std::to_string(pid), "/T", "/F"});
  TreeEndResult result;
  result.exit_status = taskkill->wait(limit);
  return result;
}

bool runs_as_root() { return false; }

}  // namespace pinemoth::platform
