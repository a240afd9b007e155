// A Linux program that a Windows test program under Wine can start (Wine starts Linux programs,
// but no shell scripts): it runs the tests' Chromium launcher script with the arguments it is
// given, with Windows paths among them ("C:\...", "--user-data-dir=C:\...") turned into the Linux
// paths that the Wine prefix's drive letters stand for. Chromium leads a process group of its
// own, whose id goes into "launcher.pgid" in the profile; "--end-group=<profile>" ends that group
// (a Windows program cannot signal Linux processes) and removes the file once the group is gone,
// together with Chromium's singleton links: they point at a Linux socket, and Wine's file calls
// wait forever on one, so the test's cleanup of the profile would never end.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <cstdio>
#include <string>
#include <vector>

#include "support/eventually.hpp"
#include "support/wine/linux_paths.hpp"

namespace {

std::string value_of(const std::string& argument, const std::string& flag) {
  return argument.rfind(flag, 0) == 0 ? argument.substr(flag.size()) : std::string();
}

int end_group(const std::string& profile) {
  const std::string file = profile + "/launcher.pgid";
  std::ifstream in(file);
  long group = 0;
  if (in >> group && group > 1) {
    ::kill(static_cast<pid_t>(-group), SIGKILL);
    (void)pinemoth::test::eventually([group] { return ::kill(static_cast<pid_t>(-group), 0) != 0; },
                                     std::chrono::seconds(10));
  }
  // The socket sits in a folder of its own under /tmp, which a killed Chromium leaves behind.
  char target[4096];
  const ssize_t length = ::readlink((profile + "/SingletonSocket").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string socket(target, static_cast<std::size_t>(length));
    ::unlink(socket.c_str());
    if (const std::size_t slash = socket.rfind('/'); slash != std::string::npos && slash > 0)
      ::rmdir(socket.substr(0, slash).c_str());
  }
  for (const char* link : {"SingletonSocket", "SingletonLock", "SingletonCookie"})
    ::unlink((profile + "/" + link).c_str());
  std::remove(file.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = {"/bin/sh", PINEMOTH_CHROMIUM_SCRIPT};
  std::string profile;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(pinemoth::test::wine::to_linux(argv[i]));
    if (const std::string end = value_of(arguments.back(), "--end-group="); !end.empty()) return end_group(end);
    if (const std::string dir = value_of(arguments.back(), "--user-data-dir="); !dir.empty()) profile = dir;
  }
  ::setpgid(0, 0);
  // A Chrome manager leaves the profile folder to Chromium to create, which is too late for the file.
  if (!profile.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(profile, ignored);
    std::ofstream(profile + "/launcher.pgid") << ::getpid() << '\n';
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ::execv(pointers[0], pointers.data());
  return 127;
}
