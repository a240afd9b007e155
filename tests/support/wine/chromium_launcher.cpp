// A Linux program that a Windows test program under Wine can start (Wine starts Linux programs,
// but no shell scripts): it runs the tests' Chromium launcher script with the arguments it is
// given, with Windows paths among them ("C:\...", "--user-data-dir=C:\...") turned into the Linux
// paths that the Wine prefix's drive letters stand for.
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string drive_root(char letter) {
  const char* prefix = std::getenv("WINEPREFIX");
  std::string root = prefix != nullptr && *prefix != '\0' ? prefix : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.wine";
  return root + "/dosdevices/" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
}

bool is_windows_path(const std::string& text, std::size_t at) {
  return text.size() >= at + 3 && std::isalpha(static_cast<unsigned char>(text[at])) && text[at + 1] == ':' &&
         text[at + 2] == '\\';
}

std::string to_linux(const std::string& argument) {
  std::size_t at = 0;
  if (!is_windows_path(argument, 0)) {
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) != 0 || equals == std::string::npos || !is_windows_path(argument, equals + 1)) {
      return argument;
    }
    at = equals + 1;
  }
  std::string path = drive_root(argument[at]) + argument.substr(at + 2);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return argument.substr(0, at) + path;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = {"/bin/sh", PINEMOTH_CHROMIUM_SCRIPT};
  for (int i = 1; i < argc; ++i) arguments.push_back(to_linux(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ::execv(pointers[0], pointers.data());
  return 127;
}
