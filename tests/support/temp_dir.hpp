#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pinemoth::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// A loopback TCP port that nothing listens on at the moment of the call.
int free_port();

// Fixture files of the tests, e.g. fixture_path("collection/carousel.json").
std::filesystem::path fixture_path(const std::string& relative);

// The program that starts Debian's Chromium headless with the given arguments: a script here; for
// the Windows build under Wine a Linux program that PINEMOTH_CHROMIUM_LAUNCHER names.
inline std::string chromium_launcher() {
#ifdef _WIN32
  const char* launcher = std::getenv("PINEMOTH_CHROMIUM_LAUNCHER");
  return launcher != nullptr && *launcher != '\0' ? std::string("Z:") + launcher : std::string();
#else
  return PINEMOTH_CHROMIUM_LAUNCHER;
#endif
}

// The same with Chromium in a window on the current display, for a test of what a desktop does to
// that window; only the Linux build has one.
inline std::string windowed_chromium_launcher() {
#ifdef _WIN32
  return std::string();
#else
  return PINEMOTH_WINDOWED_CHROMIUM_LAUNCHER;
#endif
}

}  // namespace pinemoth::test
