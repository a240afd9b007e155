#pragma once
// The Linux form of a Windows path under Wine: the drive letters of a Wine prefix are links in its
// "dosdevices" folder. Shared by the Linux launcher, which hands Chromium its paths in that form,
// and by the Windows test support, which looks for them on the command lines of Linux processes.
#include <cctype>
#include <cstdlib>
#include <string>

namespace pinemoth::test::wine {

inline std::string drive_root(char letter) {
  const char* prefix = std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  const std::string root =
      prefix != nullptr && *prefix != '\0' ? prefix : std::string(home != nullptr ? home : "") + "/.wine";
  return root + "/dosdevices/" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) + ":";
}

inline bool is_windows_path(const std::string& text, std::size_t at) {
  return text.size() >= at + 3 && std::isalpha(static_cast<unsigned char>(text[at])) && text[at + 1] == ':' &&
         text[at + 2] == '\\';
}

// `argument` with the Windows path that it is ("C:\...") or that it gives a flag
// ("--user-data-dir=C:\...") in its Linux form; any other argument as it is.
inline std::string to_linux(const std::string& argument) {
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

}  // namespace pinemoth::test::wine
