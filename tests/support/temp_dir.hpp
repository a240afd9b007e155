#pragma once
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

// The script that starts Debian's Chromium headless with the given arguments.
inline const char* chromium_launcher() { return PINEMOTH_CHROMIUM_LAUNCHER; }

}  // namespace pinemoth::test
