#pragma once
// A full disk, as far as this process can tell: while a FileSizeLimit lives, no file that the
// process writes can grow past the given size, and a write beyond it fails (with EFBIG rather than
// ENOSPC; the signal that would end the process is ignored meanwhile). Keep its scope to the call
// under test: it holds for every file of the process, a log redirected to a file included.
#ifdef _WIN32

namespace pinemoth::test {

// Windows has no limit of this kind; tests that need it skip there.
inline constexpr bool file_size_can_be_limited = false;

class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long) {}
};

}  // namespace pinemoth::test

#else
#include <sys/resource.h>

#include <csignal>

namespace pinemoth::test {

inline constexpr bool file_size_can_be_limited = true;

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace pinemoth::test

#endif
