#include "platform/process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/process_reports.hpp"

extern char** environ;

namespace pinemoth::platform {

using detail::seconds_text;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds poll_interval{10};

std::string errno_text(int error) { return std::strerror(error); }

void sleep_until_next_poll(Clock::time_point deadline) {
  const auto now = Clock::now();
  if (now < deadline) std::this_thread::sleep_for(std::min<Clock::duration>(poll_interval, deadline - now));
}

}  // namespace

// --- child processes -------------------------------------------------------------------------

struct ChildProcess::State {
  pid_t pid = 0;
  bool reaped = false;
  int exit_code = 0;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}

ChildProcess::~ChildProcess() {
  if (state_->pid <= 0 || has_ended()) return;
  // Still running and meant to stay so: someone must still collect its exit status, or it would
  // linger as a zombie for as long as this program runs.
  const pid_t pid = state_->pid;
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the zombie is reaped by init once this program ends.
  }
}

std::int64_t ChildProcess::pid() const { return state_->pid; }

bool ChildProcess::has_ended() {
  if (state_->reaped) return true;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(state_->pid, &status, WNOHANG);
  } while (result == -1 && errno == EINTR);
  if (result == 0) return false;
  state_->reaped = true;
  if (result == -1) {
    state_->exit_code = -1;  // collected elsewhere; its status is lost
  } else if (WIFEXITED(status)) {
    state_->exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    state_->exit_code = -WTERMSIG(status);
  }
  return true;
}

void ChildProcess::terminate() {
  if (has_ended()) return;
  if (::kill(state_->pid, SIGTERM) != 0 && errno != ESRCH) {
    throw ProcessError("cannot terminate process " + std::to_string(state_->pid) + ": " +
                       errno_text(errno));
  }
}

int ChildProcess::wait(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!has_ended()) {
    if (Clock::now() >= deadline) {
      throw ProcessTimeout("process " + std::to_string(state_->pid) + " did not end within " +
                           seconds_text(limit));
    }
    sleep_until_next_poll(deadline);
  }
  return state_->exit_code;
}

namespace {

// RAII holders of posix_spawn's two attribute objects.
struct SpawnFileActions {
  posix_spawn_file_actions_t actions;
  SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

std::unique_ptr<ChildProcess> start_process(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.front().empty()) {
    throw ProcessError("cannot start a program: no program given");
  }
  const std::string& program = arguments.front();

  SpawnFileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, STDOUT_FILENO, STDERR_FILENO);
  // Our own sockets and files (the DevTools connection, the database) are no business of the
  // child, and a browser holding them open would keep them alive after we close them.
  posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);

  SpawnAttributes spawn;
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2}) {
    sigaddset(&defaults, signal_number);
  }
  posix_spawnattr_setflags(&spawn.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&spawn.attributes, 0);
  posix_spawnattr_setsigmask(&spawn.attributes, &no_signals);
  posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const bool search_path = program.find('/') == std::string::npos;
  const int error = search_path
                        ? posix_spawnp(&pid, program.c_str(), &files.actions, &spawn.attributes, argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), &files.actions, &spawn.attributes, argv.data(), environ);
  if (error != 0) throw ProcessError("cannot start " + program + ": " + errno_text(error));

  auto state = std::make_unique<ChildProcess::State>();
  state->pid = pid;
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

// --- ending a process tree -------------------------------------------------------------------

namespace {

struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  char state = '?';
  unsigned long long start_time = 0;  // tells a process from a later one that reuses its id
};

// One line of /proc/<pid>/stat; none when the process is gone (or the line does not read).
std::optional<ProcessEntry> read_process_entry(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  // The command name in parentheses may hold blanks and parentheses of its own.
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  ProcessEntry entry;
  entry.pid = pid;
  fields >> entry.state >> entry.parent >> entry.group;
  std::string skipped;
  for (int field = 6; field < 22; ++field) fields >> skipped;  // session ... num_threads, itrealvalue
  fields >> entry.start_time;
  if (!fields) return std::nullopt;
  return entry;
}

std::vector<ProcessEntry> list_processes() {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) throw ProcessError("cannot list processes: " + errno_text(errno));
  std::vector<ProcessEntry> entries;
  while (const dirent* item = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(item->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (auto entry = read_process_entry(static_cast<pid_t>(pid))) entries.push_back(*entry);
  }
  ::closedir(proc);
  return entries;
}

bool same_process_still_running(pid_t pid, unsigned long long start_time) {
  const auto entry = read_process_entry(pid);
  return entry && entry->start_time == start_time && entry->state != 'Z' && entry->state != 'X';
}

// The processes of the tree, each stopped as it is found, so that none can start new ones between
// the listing and the kill, and a parent's death cannot hide its children from the next listing.
std::map<pid_t, unsigned long long> stop_tree(const ProcessEntry& root, Clock::time_point deadline) {
  const pid_t self = ::getpid();
  const bool leads_group = root.group == root.pid;
  std::map<pid_t, unsigned long long> tree{{root.pid, root.start_time}};
  ::kill(root.pid, SIGSTOP);
  for (bool grew = true; grew && Clock::now() < deadline;) {
    grew = false;
    const auto processes = list_processes();
    for (bool found = true; found;) {
      found = false;
      for (const auto& process : processes) {
        if (process.pid == self || tree.count(process.pid) != 0) continue;
        if ((leads_group && process.group == root.pid) || tree.count(process.parent) != 0) {
          tree.emplace(process.pid, process.start_time);
          ::kill(process.pid, SIGSTOP);
          found = grew = true;
        }
      }
    }
  }
  return tree;
}

}  // namespace

TreeEndResult end_process_tree(std::int64_t pid, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const std::string pid_text = std::to_string(pid);
  TreeEndResult result;
  const auto root = pid > 0 && pid <= INT32_MAX ? read_process_entry(static_cast<pid_t>(pid)) : std::nullopt;
  if (!root) return detail::no_such_process(pid);
  if (root->pid == ::getpid()) return detail::refused_own_process(pid);

  auto tree = stop_tree(*root, deadline);
  // One signal for the whole group, unless this program has joined it: then each member of the
  // tree is ended on its own below and this program is spared.
  if (root->group == root->pid && ::getpgrp() != root->pid) ::kill(-root->pid, SIGKILL);
  std::vector<std::string> failures;
  for (auto it = tree.begin(); it != tree.end();) {
    const auto [member, start_time] = *it;
    if (same_process_still_running(member, start_time) && ::kill(member, SIGKILL) != 0 && errno != ESRCH) {
      failures.push_back("ERROR: The process with PID " + std::to_string(member) +
                         " could not be terminated. Reason: " + errno_text(errno) + ".");
      it = tree.erase(it);
      continue;
    }
    result.output += (result.output.empty() ? "" : "\n") +
                     ("SUCCESS: The process with PID " + std::to_string(member) + " has been terminated.");
    ++it;
  }

  for (const auto& [member, start_time] : tree) {
    while (same_process_still_running(member, start_time)) {
      if (Clock::now() >= deadline) {
        throw ProcessError("the process tree of PID " + pid_text + " did not end within " +
                           seconds_text(limit));
      }
      sleep_until_next_poll(deadline);
    }
  }

  for (const auto& failure : failures) {
    result.error_output += (result.error_output.empty() ? "" : "\n") + failure;
  }
  result.exit_status = failures.empty() ? 0 : 1;
  return result;
}

bool runs_as_root() { return ::geteuid() == 0; }

}  // namespace pinemoth::platform
