#include "platform/durable_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/durable_file_rules.hpp"

namespace pinemoth::platform {
namespace fs = std::filesystem;
namespace rules = durable_file_rules;
namespace {

// Names tried before a clash of fresh temporary names is taken for something else going wrong.
constexpr int TEMPORARY_NAME_TRIES = 8;

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(const std::string& what, const fs::path& first, const fs::path& second, int error) {
  throw fs::filesystem_error(what, first, second, std::error_code(error, std::generic_category()));
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now, so that an error of the close itself is seen.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The lock file of a target, locked with open-file-description locks: they belong to the open
// file, so two threads of one process exclude each other too, and they go with a killed process.
class LockFile final : public rules::OpenLockFile {
 public:
  LockFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  bool try_lock(rules::LockByte byte, bool exclusive) override {
    for (;;) {
      if (set_lock(byte, exclusive ? F_WRLCK : F_RDLCK) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return false;
      fail("cannot lock", path_, errno);
    }
  }
  void unlock(rules::LockByte byte) override { set_lock(byte, F_UNLCK); }
  bool still_named() override {
    struct stat held {}, named {};
    return ::fstat(fd_.get(), &held) == 0 && ::lstat(path_.c_str(), &named) == 0 && same_file(held, named);
  }
  void remove_name() override { ::unlink(path_.c_str()); }

 private:
  int set_lock(rules::LockByte byte, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(byte);
    range.l_len = 1;
    return ::fcntl(fd_.get(), F_OFD_SETLK, &range);
  }

  fs::path path_;
  FileDescriptor fd_;
};

rules::OpenedLockFile open_lock_file(const fs::path& path, rules::LockUse use) {
  // Never blocking, so that a FIFO at the name is met with an error, not a wait for its writer.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    // A read in a folder that is missing or that this user may not write to needs no lock: no
    // write of ours can happen there.
    const bool unwritable = error == EACCES || error == EPERM || error == EROFS || error == ENOENT;
    if (use == rules::LockUse::read && unwritable) return {};
    fail("cannot open the lock file", path, error);
  }
  auto file = std::make_unique<LockFile>(path, fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail("cannot read the lock file", path, errno);
  if (!S_ISREG(info.st_mode)) fail("cannot use as the lock file, as it is not a regular file", path, EINVAL);
  return {std::move(file)};
}

// A fresh temporary file beside the file it will replace; removed again unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& file) {
    for (int attempt = 0;; ++attempt) {
      path_ = rules::fresh_temporary_for(file);
      // The mode is only the start (the umask applies); a replaced file's own flags come later.
      fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd_.get() >= 0) return;
      if (errno != EEXIST || attempt + 1 == TEMPORARY_NAME_TRIES) fail("cannot create", path_, errno);
    }
  }
  ~TemporaryFile() {
    if (!renamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }

  void write_all(std::string_view content) {
    while (!content.empty()) {
      const ssize_t written = ::write(fd_.get(), content.data(), content.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", path_, errno);
      }
      content.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Flushes and closes the file and renames it over `file` in one step, then flushes the folder.
  void replace(const fs::path& file) {
    if (::fsync(fd_.get()) != 0) fail("cannot flush", path_, errno);
    if (fd_.close() != 0) fail("cannot close", path_, errno);
    if (::rename(path_.c_str(), file.c_str()) != 0) fail("cannot replace", file, path_, errno);
    renamed_ = true;
    sync_folder(rules::folder_of(file));
  }

 private:
  static void sync_folder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) fail("cannot open folder", folder, errno);
    if (::fsync(dir.get()) != 0) fail("cannot flush folder", folder, errno);
  }

  fs::path path_;
  FileDescriptor fd_;
  bool renamed_ = false;
};

bool something_at(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

void replace_file_durably(const fs::path& target, std::string_view content, std::chrono::milliseconds lock_wait) {
  const fs::path file = rules::file_written_for(target);
  const rules::HeldLock lock(file, rules::LockUse::write, lock_wait, open_lock_file);
  rules::remove_leftover_temporaries(file);
  TemporaryFile temporary(file);
  temporary.write_all(content);
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0) {
    // The owner as well, where this process may give it (a file of another user saved by root);
    // otherwise the file becomes this user's, as any new file would. The flags come after, since
    // a change of owner may drop some of them.
    if (::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0) {
    }
    if (::fchmod(temporary.fd(), existing.st_mode & 07777) != 0) fail("cannot set the permissions of", temporary.path(), errno);
  }
  temporary.replace(file);
}

bool copy_file_durably(const fs::path& source, const fs::path& destination, std::chrono::milliseconds lock_wait) {
  if (something_at(destination)) return false;
  const rules::HeldLock lock(destination, rules::LockUse::write, lock_wait, open_lock_file);
  rules::remove_leftover_temporaries(destination);
  // Another instance may have copied it while this one waited for the lock.
  if (something_at(destination)) return false;

  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) fail("cannot open", source, errno);
  // The times are read before the copy, whose reading may move the source's access time.
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) fail("cannot read the times of", source, errno);
  if (!S_ISREG(info.st_mode)) fail("cannot copy", source, EINVAL);

  TemporaryFile temporary(destination);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read", source, errno);
    }
    if (got == 0) break;
    temporary.write_all(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  if (::fchmod(temporary.fd(), info.st_mode & 07777) != 0) fail("cannot set the permissions of", temporary.path(), errno);
  const timespec times[2] = {info.st_atim, info.st_mtim};
  if (::futimens(temporary.fd(), times) != 0) fail("cannot set the times of", temporary.path(), errno);
  temporary.replace(destination);
  return true;
}

// A rename over the file would leave an open reader on the old one, whole; the lock is taken all
// the same, so that the two halves behave alike.
std::string read_file_whole(const fs::path& path, std::chrono::milliseconds lock_wait) {
  const rules::HeldLock lock(rules::file_written_for(path), rules::LockUse::read, lock_wait, open_lock_file);
  const FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) fail("cannot read", path, errno);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("cannot read", path, errno);
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace pinemoth::platform
