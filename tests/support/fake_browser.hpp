#pragma once
// Stands in for the system's browser opener: an "xdg-open" of the test's own, put first on PATH,
// that writes how many arguments it got and the first of them to a file. Tests run one to a
// process, so the changed PATH reaches no other test.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/environment.hpp"
#include "support/eventually.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::test {

class FakeBrowser {
 public:
  explicit FakeBrowser(const std::filesystem::path& folder)
      : bin_(folder / "fake_browser_bin"), seen_(folder / "fake_browser_seen.txt") {
    std::filesystem::create_directories(bin_);
    // Written under another name and then moved, so that a reader never sees half of it.
    write_file(bin_ / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + seen_.string() + ".part' && mv '" +
                                      seen_.string() + ".part' '" + seen_.string() + "'\n");
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
    set_environment("PATH", bin_.string() + ":/usr/bin:/bin");
  }

  // "<argument count>|<first argument>" of the opener's call, or "" when it was not called in time.
  std::string opened() const {
    if (!eventually([&] { return std::filesystem::exists(seen_); })) return {};
    return read_file(seen_);
  }

  // PATH without any opener, so that starting one fails.
  void remove_opener() const { set_environment("PATH", (bin_ / "nothing_here").string()); }

 private:
  std::filesystem::path bin_;
  std::filesystem::path seen_;
};

}  // namespace pinemoth::test
