/*
 * Replaces and copies files with plain POSIX calls, turning a failed call into a filesystem_error
 * that carries errno. The replace depends on its order: write the temporary file, flush it, close
 * it, rename it, then flush the folder. Renaming before the flush could leave the target's name on
 * text that never reached the disk.
 */
#include "free_core/settings_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace pinemoth::free_core {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void fail(const std::string& what, const fs::path& first, const fs::path& second, int error) {
  throw fs::filesystem_error(what, first, second, std::error_code(error, std::generic_category()));
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that an error of the close itself is seen.
  int close() {
    const int result = ::close(fd_);
    // Forgotten even when the close failed: Linux has released the number by then, and a second
    // close could hit a file opened since.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// One write may take only part of the text, so the loop drops what was taken and goes on: 4 of 10
// bytes written leaves 6.
void write_all(int fd, std::string_view content, const fs::path& path) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      // A signal came before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      fail("cannot write", path, errno);
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A rename changes the folder, not the file, so flushing the file does not cover it.
void sync_folder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) fail("cannot open folder", folder, errno);
  if (::fsync(dir.get()) != 0) fail("cannot flush folder", folder, errno);
}

}  // namespace

void replace_file_durably(const fs::path& target, const fs::path& temporary, std::string_view content) {
  {
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) fail("cannot create", temporary, errno);
    write_all(file.get(), content, temporary);
    if (::fsync(file.get()) != 0) fail("cannot flush", temporary, errno);
    if (file.close() != 0) fail("cannot close", temporary, errno);
  }
  // Until this succeeds the target is untouched. Both paths must lie on the same file system, as
  // rename does not move data between two.
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail("cannot replace", target, temporary, errno);
  // A bare file name has an empty parent path, which cannot be opened; it means the current
  // folder.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  sync_folder(folder);
}

void copy_file_with_times(const fs::path& source, const fs::path& destination) {
  // The times are read before the copy, whose reading may move the source's access time.
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) fail("cannot read the times of", source, errno);
  fs::copy_file(source, destination, fs::copy_options::none);
  // chmod is not subject to the umask, and the mask drops the file type bits from st_mode.
  if (::chmod(destination.c_str(), info.st_mode & 07777) != 0) fail("cannot set the permissions of", destination, errno);
  const timespec times[2] = {info.st_atim, info.st_mtim};
  // Set last, because writing the content gives the copy a new modification time.
  if (::utimensat(AT_FDCWD, destination.c_str(), times, 0) != 0) fail("cannot set the times of", destination, errno);
}

}  // namespace pinemoth::free_core
