#pragma once
// The lock of a file as another instance of the program holds it, on the lock file beside the
// file: byte 0 (the gate) exclusive while it writes or waits to write, byte 1 (the access)
// exclusive for a write, shared for a read. Held by an open of its own, which locks as another
// process would.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pinemoth::platform {

struct LockedByte {
  int byte;
  bool exclusive;
};

class ForeignLock {
 public:
  ForeignLock(const std::filesystem::path& lock_file, const std::vector<LockedByte>& bytes) {
#ifdef _WIN32
    handle_ = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << lock_file;
    for (const auto& [byte, exclusive] : bytes) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(byte);
      const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
      EXPECT_TRUE(LockFileEx(handle_, flags, 0, 1, 0, &at)) << byte;
    }
#else
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0) << lock_file;
    for (const auto& [byte, exclusive] : bytes) {
      struct flock range {};
      range.l_type = exclusive ? F_WRLCK : F_RDLCK;
      range.l_whence = SEEK_SET;
      range.l_start = byte;
      range.l_len = 1;
      EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &range), 0) << byte;
    }
#endif
  }
  ~ForeignLock() {
#ifdef _WIN32
    // Let go explicitly: the system lets go of the locks of a closed handle only in its own time.
    for (int byte = 0; byte < 2; ++byte) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(byte);
      UnlockFileEx(handle_, 0, 1, 0, &at);
    }
    CloseHandle(handle_);
#else
    ::close(fd_);
#endif
  }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

 private:
#ifdef _WIN32
  HANDLE handle_;
#else
  int fd_;
#endif
};

}  // namespace pinemoth::platform
