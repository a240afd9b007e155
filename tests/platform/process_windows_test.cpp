#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/wide_text.hpp"
#include "support/environment.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::eventually;

// This test program doubles as the child that the tests start: with the marker variable set it
// does what its arguments say, before any test runs, and ends.
constexpr const wchar_t* child_marker = L"PINEMOTH_PLATFORM_TEST_CHILD";

std::vector<std::string> own_arguments() {
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(split[i]));
  LocalFree(split);
  return arguments;
}

void write_lines(const std::string& file, const std::vector<std::string>& lines) {
  std::ofstream out(std::filesystem::u8path(file) += ".part", std::ios::binary);
  for (const auto& line : lines) out << line << '\n';
  out.close();
  std::filesystem::rename(std::filesystem::u8path(file) += ".part", std::filesystem::u8path(file));
}

std::string self_path() {
  wchar_t name[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH * 4);
  return to_utf8(std::wstring_view(name, length));
}

std::string handle_type(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return "none";
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      return "char";
    case FILE_TYPE_DISK:
      return "disk";
    case FILE_TYPE_PIPE:
      return "pipe";
    default:
      return "unknown";
  }
}

// Modes, as argv[1]:
//   echo FILE ARGS...         writes its arguments and the kinds of its standard outputs
//   sleep FILE                writes FILE once it runs, then sleeps 60 s
//   exit N                    ends with status N
//   tree FILE                 starts a sleeping child of its own, writes its id once that child
//                             runs, sleeps 60 s
//   end-parent PID FILE       ends the tree of PID (an ancestor of its own) and writes the status
//                             and the error text
[[maybe_unused]] const bool ran_as_child = [] {
  if (GetEnvironmentVariableW(child_marker, nullptr, 0) == 0) return false;
  const auto arguments = own_arguments();
  const std::string mode = arguments.size() > 1 ? arguments[1] : "";
  if (mode == "echo") {
    std::vector<std::string> lines(arguments.begin() + 3, arguments.end());
    lines.push_back("stdout=" + handle_type(STD_OUTPUT_HANDLE));
    lines.push_back("stderr=" + handle_type(STD_ERROR_HANDLE));
    write_lines(arguments[2], lines);
  } else if (mode == "sleep") {
    write_lines(arguments[2], {"running"});
    Sleep(60000);
  } else if (mode == "exit") {
    ExitProcess(static_cast<UINT>(std::stoi(arguments[2])));
  } else if (mode == "tree") {
    auto child = start_process({self_path(), "sleep", arguments[2] + ".child"});
    while (!std::filesystem::exists(std::filesystem::u8path(arguments[2] + ".child"))) Sleep(10);
    write_lines(arguments[2], {std::to_string(child->pid())});
    Sleep(60000);
  } else if (mode == "end-parent") {
    const auto result = end_process_tree(std::stoll(arguments[2]), 15s);
    write_lines(arguments[3], {std::to_string(result.exit_status), result.error_output});
  }
  ExitProcess(0);
  return true;
}();

// Sets the marker for the children started while it lives.
class ChildMarker {
 public:
  ChildMarker() { SetEnvironmentVariableW(child_marker, L"1"); }
  ~ChildMarker() { SetEnvironmentVariableW(child_marker, nullptr); }
};

std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool is_running(std::int64_t pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void end_for_cleanup(std::int64_t pid) {
  if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
    TerminateProcess(process, 1);
    CloseHandle(process);
  }
}

// A child that sleeps, once it runs. Under Wine, a console process ended while it is still being
// started leaves its console host behind, holding our output open.
std::unique_ptr<ChildProcess> start_sleeper(const TempDir& dir, const std::string& name = "sleeper") {
  auto child = start_process({self_path(), "sleep", (dir / name).string()});
  if (!eventually([&] { return std::filesystem::exists(dir / name); })) throw std::runtime_error("sleeper did not start");
  return child;
}

TEST(StartProcess, PassesEachArgumentAsItIsWithoutAShell) {
  TempDir dir;
  const ChildMarker marker;
  const std::vector<std::string> passed = {
      "", "a b", R"(a"b)", R"(a\"b)", R"(C:\dir\)", R"(a b\)", R"(\\)", "%PATH%", "& echo x | more", "آ ب 日本", "^"};
  std::vector<std::string> arguments = {self_path(), "echo", (dir / "seen").string()};
  arguments.insert(arguments.end(), passed.begin(), passed.end());
  auto child = start_process(arguments);
  EXPECT_EQ(child->wait(20s), 0);
  auto expected = passed;
  expected.insert(expected.end(), {"stdout=char", "stderr=char"});
  EXPECT_EQ(read_lines(dir / "seen"), expected);
}

TEST(StartProcess, KeepsOurInheritableHandlesFromTheChild) {
  TempDir dir;
  const ChildMarker marker;
  // A pipe whose writing end may be inherited: once we close our copy, the pipe reads as broken
  // unless the child holds one too.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, &inheritable, 0));
  auto child = start_sleeper(dir);
  CloseHandle(write);
  DWORD available = 0;
  const bool still_open = PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr);
  CloseHandle(read);
  child->terminate();
  child->wait(5s);
  EXPECT_FALSE(still_open) << "the child holds our pipe";
}

TEST(StartProcess, NamesTheProgramThatCannotStart) {
  for (const std::string program : {R"(C:\no\such\program.exe)", "no-such-program-on-path"}) {
    try {
      start_process({program, "--flag"});
      ADD_FAILURE() << program << " started";
    } catch (const ProcessError& error) {
      EXPECT_NE(std::string(error.what()).find(program), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(start_process({}), ProcessError);
  EXPECT_THROW(start_process({"cmd", std::string("a\0b", 3)}), ProcessError);
}

TEST(ChildProcess, ReportsItsEndAndExitCode) {
  const ChildMarker marker;
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  // "cmd" is found on PATH, with the ".exe" that a bare name leaves out.
  for (const auto& [arguments, exit_code] :
       std::vector<Case>{{{self_path(), "exit", "0"}, 0}, {{self_path(), "exit", "3"}, 3}, {{"cmd", "/c", "exit 5"}, 5}}) {
    auto child = start_process(arguments);
    EXPECT_EQ(child->wait(20s), exit_code) << arguments.back();
    EXPECT_TRUE(child->has_ended());
    EXPECT_NO_THROW(child->terminate());  // an ended process is left as it is
  }
}

TEST(ChildProcess, WaitWithALimitThenTerminate) {
  TempDir dir;
  const ChildMarker marker;
  auto child = start_sleeper(dir);
  EXPECT_FALSE(child->has_ended());
  EXPECT_THROW(child->wait(100ms), ProcessTimeout);
  EXPECT_FALSE(child->has_ended());
  child->terminate();
  EXPECT_EQ(child->wait(5s), 1);
  EXPECT_FALSE(is_running(child->pid()));
}

TEST(ChildProcess, DroppedHandleLeavesTheProgramRunning) {
  TempDir dir;
  const ChildMarker marker;
  std::int64_t pid = 0;
  {
    auto child = start_sleeper(dir);
    pid = child->pid();
  }
  EXPECT_TRUE(is_running(pid));
  end_for_cleanup(pid);
}

TEST(EndProcessTree, EndsTheProcessAndItsDescendants) {
  TempDir dir;
  const ChildMarker marker;
  auto root = start_process({self_path(), "tree", (dir / "pids").string()});
  ASSERT_TRUE(eventually([&] { return read_lines(dir / "pids").size() == 1; }));
  const std::int64_t grandchild = std::stoll(read_lines(dir / "pids").front());
  const auto result = end_process_tree(root->pid(), 15s);
  if (test::under_wine()) {
    // Wine's taskkill knows no /T; its refusal comes back as it wrote it.
    EXPECT_NE(result.exit_status, 0);
    EXPECT_NE(result.output + result.error_output, "");
    end_for_cleanup(root->pid());
    end_for_cleanup(grandchild);
    GTEST_SKIP() << "Wine's taskkill cannot end a process tree: " << result.output << result.error_output;
  }
  EXPECT_EQ(result.exit_status, 0) << result.output << result.error_output;
  EXPECT_NE(result.output, "");
  EXPECT_TRUE(root->has_ended());
  EXPECT_FALSE(is_running(grandchild));
  end_for_cleanup(grandchild);
}

TEST(EndProcessTree, UnknownOrOwnIdIsAFailureStatus) {
  const ChildMarker marker;
  auto child = start_process({self_path(), "exit", "0"});
  child->wait(20s);
  struct Case {
    std::int64_t pid;
    int exit_status;
  };
  for (const auto& [pid, exit_status] : std::vector<Case>{
           {child->pid(), 128}, {0, 128}, {-1, 128}, {std::int64_t{1} << 40, 128}, {GetCurrentProcessId(), 1}}) {
    const auto result = end_process_tree(pid, 15s);
    EXPECT_EQ(result.exit_status, exit_status) << pid;
    EXPECT_NE(result.error_output, "") << pid;
  }
}

// taskkill cannot spare one process of a tree, so a tree that holds the caller is not ended.
TEST(EndProcessTree, LeavesATreeThatHoldsTheCallerWhole) {
  TempDir dir;
  const ChildMarker marker;
  auto sibling = start_sleeper(dir);
  // The child asks for the end of the tree of this test program, its own parent: nothing of that
  // tree is ended, neither this program nor its other child.
  auto asker = start_process({self_path(), "end-parent", std::to_string(GetCurrentProcessId()),
                              (dir / "status").string()});
  EXPECT_EQ(asker->wait(30s), 0);
  const auto status = read_lines(dir / "status");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0], "1");
  // Refused before taskkill runs, not by taskkill itself.
  EXPECT_NE(status[1].find("this program"), std::string::npos) << status[1];
  EXPECT_TRUE(is_running(sibling->pid()));
  end_for_cleanup(sibling->pid());
}

}  // namespace
}  // namespace pinemoth::platform
