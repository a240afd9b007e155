/*
 * Exercises starting, waiting for and ending programs on Linux with real processes such as sleep,
 * touch and sh. What became of a process is looked up in /proc as well as asked of its handle, so
 * a wrong answer from the handle shows. Two states are kept apart: not alive, which a zombie
 * satisfies, and gone, which also needs the process to have been reaped. Tests of whole trees
 * build on a shell script that writes its descendants' pids to a file.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;
using test::eventually;

// The fields of /proc/<pid>/stat after the command name: state, parent, group, ...
std::vector<std::string> stat_fields(std::int64_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(file, line)) return {};
  // The command name stands in parentheses and may itself hold spaces or ')', so the split starts
  // after the last ')'. From "42 (a) b) S 1 42" this leaves "S 1 42": state S, parent 1, group 42.
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Running, not merely a zombie waiting to be collected.
bool is_alive(std::int64_t pid) {
  const auto fields = stat_fields(pid);
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

// Stricter than !is_alive(): a zombie keeps its /proc entry until it is reaped.
bool is_gone(std::int64_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

// A file that does not exist yet gives an empty list, so callers can poll with this before the
// first pid is written.
std::vector<std::int64_t> read_pids(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::int64_t> pids;
  for (std::int64_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

TEST(StartProcess, PassesEachArgumentAsItIsWithoutAShell) {
  TempDir dir;
  const auto name = dir / "a b; $(echo x) 'q' \"d\" *";
  auto child = start_process({"touch", name.string()});
  EXPECT_EQ(child->wait(10s), 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  // A shell would have split the name at its spaces and made several files, so the count matters
  // as well as the name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(StartProcess, SendsOutputToTheNullDeviceInAGroupOfItsOwnWithoutOurOpenFiles) {
  TempDir dir;
  const auto report = dir / "report";
  const int inherited = ::open("/dev/zero", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(inherited, 0);
  // After -c, sh takes the next arguments as $0 and $1: here the report path and the descriptor
  // number. The links are read through /proc/$$ because $$ stays the outer shell's pid inside
  // $(...), where readlink's own output is a pipe.
  auto child = start_process({"/bin/sh", "-c",
                              "targets=$(readlink /proc/$$/fd/1 /proc/$$/fd/2); echo \"$targets\" > \"$0\"; "
                              "test -e /proc/$$/fd/$1 && echo leaked >> \"$0\"; echo to-stdout; echo to-stderr >&2",
                              report.string(), std::to_string(inherited)});
  EXPECT_EQ(child->wait(10s), 0);
  ::close(inherited);
  // Two lines, for descriptors 1 and 2. An inherited descriptor would add a third, "leaked".
  EXPECT_EQ(test::read_file(report), "/dev/null\n/dev/null\n");
}

TEST(StartProcess, LeadsItsOwnProcessGroup) {
  auto child = start_process({"sleep", "30"});
  const auto fields = stat_fields(child->pid());
  ASSERT_GE(fields.size(), 3u);
  // Field 2 is the process group; a group leader's group id equals its own pid.
  EXPECT_EQ(fields[2], std::to_string(child->pid()));
  EXPECT_NE(fields[2], std::to_string(::getpgrp()));
  end_process_tree(child->pid(), 15s);
  child->wait(10s);
}

TEST(StartProcess, NamesTheProgramThatCannotStart) {
  for (const std::string program : {"/no/such/program", "no-such-program-on-path"}) {
    try {
      start_process({program, "--flag"});
      ADD_FAILURE() << program << " started";
    } catch (const ProcessError& error) {
      EXPECT_NE(std::string(error.what()).find(program), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos) << error.what();
    }
  }
  // An empty argument list names no program and raises the same error type.
  EXPECT_THROW(start_process({}), ProcessError);
}

TEST(ChildProcess, ReportsItsEndAndExitCode) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  for (const auto& [arguments, exit_code] : std::vector<Case>{{{"true"}, 0}, {{"/bin/sh", "-c", "exit 3"}, 3}}) {
    auto child = start_process(arguments);
    EXPECT_EQ(child->wait(10s), exit_code);
    EXPECT_TRUE(child->has_ended());
    EXPECT_NO_THROW(child->terminate());  // an ended process is left as it is
  }
}

TEST(ChildProcess, WaitWithALimitThenTerminate) {
  auto child = start_process({"sleep", "30"});
  EXPECT_FALSE(child->has_ended());
  // Running out of time only raises: the process goes on, as the next check shows, and can still
  // be terminated and waited for.
  EXPECT_THROW(child->wait(100ms), ProcessTimeout);
  EXPECT_FALSE(child->has_ended());
  child->terminate();
  // Death by a signal is reported as the negated signal number, so SIGTERM (15) gives -15 and
  // cannot be mistaken for an exit code.
  EXPECT_EQ(child->wait(5s), -SIGTERM);
  EXPECT_TRUE(is_gone(child->pid()));
}

TEST(ChildProcess, DroppedHandleLeavesTheProgramRunningAndStillReapsIt) {
  std::int64_t pid = 0;
  {
    // Long enough to be seen running after the handle is dropped, short enough to end while the
    // test polls.
    auto child = start_process({"sleep", "0.3"});
    pid = child->pid();
  }
  EXPECT_TRUE(is_alive(pid));
  // is_alive() would not do here, since it is already false for an unreaped zombie.
  EXPECT_TRUE(eventually([&] { return is_gone(pid); })) << "left as a zombie";
}

// A shell with a child in its group and a second shell that left the group (setsid) with a child
// of its own; every pid but the root's is written to `pids`.
std::unique_ptr<ChildProcess> start_tree(const std::filesystem::path& pids) {
  // The order in the file is fixed, and tests index into it: [0] is the sleep in the root's group,
  // [1] the shell that setsid moved out, [2] that shell's sleep. Both shells end in wait, so they
  // stay as parents while their children run.
  auto root = start_process({"/bin/sh", "-c",
                             "sleep 1000 & echo $! >> \"$0\"; "
                             "setsid /bin/sh -c 'echo $$ >> \"$0\"; sleep 1000 & echo $! >> \"$0\"; wait' \"$0\" & "
                             "wait",
                             pids.string()});
  if (!eventually([&] { return read_pids(pids).size() == 3; })) throw std::runtime_error("tree did not start");
  return root;
}

TEST(EndProcessTree, EndsTheGroupAndDescendantsThatLeftIt) {
  TempDir dir;
  auto root = start_tree(dir / "pids");
  const auto descendants = read_pids(dir / "pids");
  const auto result = end_process_tree(root->pid(), 15s);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_EQ(result.error_output, "");
  EXPECT_NE(result.output.find("SUCCESS"), std::string::npos);
  EXPECT_EQ(root->wait(1s), -SIGKILL);
  // Orphans are reaped by whichever process adopts them, perhaps a little later, so a zombie is
  // accepted here.
  for (const auto pid : descendants) EXPECT_FALSE(is_alive(pid)) << pid;
}

TEST(EndProcessTree, OfAMemberThatDoesNotLeadItsGroupSparesTheRestOfTheGroup) {
  TempDir dir;
  auto root = start_tree(dir / "pids");
  const auto descendants = read_pids(dir / "pids");
  // This sleep shares the root's group without leading it, so signalling its whole group would
  // take the root shell too.
  EXPECT_EQ(end_process_tree(descendants[0], 15s).exit_status, 0);
  EXPECT_FALSE(is_alive(descendants[0]));
  EXPECT_TRUE(is_alive(root->pid()));
  EXPECT_TRUE(is_alive(descendants[2]));
  // Otherwise the remaining sleeps would outlive the test by many minutes.
  end_process_tree(root->pid(), 15s);
  root->wait(5s);
}

TEST(EndProcessTree, UnknownOrOwnIdIsAFailureStatus) {
  auto child = start_process({"true"});
  // Once waited for, the child is reaped and its pid names no process, which is the first case
  // below.
  child->wait(10s);
  struct Case {
    std::int64_t pid;
    int exit_status;
  };
  // To kill(), 0 means the caller's own group and -1 every process it may signal, so both must be
  // turned down as ids. The caller's own pid gets a different status, 1 instead of 128.
  for (const auto& [pid, exit_status] :
       std::vector<Case>{{child->pid(), 128}, {0, 128}, {-1, 128}, {::getpid(), 1}}) {
    const auto result = end_process_tree(pid, 15s);
    EXPECT_EQ(result.exit_status, exit_status) << pid;
    EXPECT_NE(result.error_output, "") << pid;
  }
}

// A program that has joined the group of the process being ended is not among those ended.
TEST(EndProcessTreeDeathTest, SparesThisProgramWhenItHasJoinedTheGroup) {
  // The statement runs in a child process, so the test runner itself never changes group. Exit
  // code 2 means joining failed, 3 that the leader was not ended as expected. Were the caller
  // killed with the group, it would die by a signal and not match exit code 0.
  EXPECT_EXIT(
      {
        auto leader = start_process({"sleep", "1000"});
        if (::setpgid(0, static_cast<pid_t>(leader->pid())) != 0) std::_Exit(2);
        const auto result = end_process_tree(leader->pid(), 15s);
        std::_Exit(result.exit_status == 0 && leader->wait(5s) == -SIGKILL ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pinemoth::platform
