#include "platform/durable_file.hpp"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/durable_file_rules.hpp"

namespace pinemoth::platform {
namespace fs = std::filesystem;
namespace rules = durable_file_rules;
namespace {

// Names tried before a clash of fresh temporary names is taken for something else going wrong.
constexpr int TEMPORARY_NAME_TRIES = 8;
// How long a reader that holds the target open may keep it from being replaced before that is an
// error.
constexpr auto OPEN_TARGET_WAIT = std::chrono::seconds(3);

[[noreturn]] void fail(const std::string& what, const fs::path& path, DWORD error) {
  throw fs::filesystem_error(what, path, std::error_code(static_cast<int>(error), std::system_category()));
}

[[noreturn]] void fail(const std::string& what, const fs::path& first, const fs::path& second, DWORD error) {
  throw fs::filesystem_error(what, first, second, std::error_code(static_cast<int>(error), std::system_category()));
}

// Closes the handle on every path out of a function.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }
  // Closes now, so that an error of the close itself is seen.
  bool close() {
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether `error`, met on `path`, is one that a reader holding the file open, or a replacement of it
// under way, gives for a moment only. A folder in a file's place gives the same error for good.
bool refused_for_a_moment(DWORD error, const fs::path& path) {
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The lock file of a target, locked with byte-range locks: they belong to the handle, so two
// threads of one process exclude each other too, and the system lets them go when a process dies.
// A removal marks the lock file for deletion; until its last handle closes, the name refuses every
// opener.
class LockFile final : public rules::OpenLockFile {
 public:
  LockFile(fs::path path, FileHandle handle) : path_(std::move(path)), handle_(std::move(handle)) {}
  ~LockFile() override {
    for (const auto byte : {rules::LockByte::gate, rules::LockByte::access}) unlock(byte);
  }

  bool try_lock(rules::LockByte byte, bool exclusive) override {
    OVERLAPPED at = at_byte(byte);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle_.get(), flags, 0, 1, 0, &at)) {
      held_[static_cast<int>(byte)] = true;
      return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
    fail("cannot lock", path_, error);
  }
  void unlock(rules::LockByte byte) override {
    bool& held = held_[static_cast<int>(byte)];
    if (!held) return;
    OVERLAPPED at = at_byte(byte);
    UnlockFileEx(handle_.get(), 0, 1, 0, &at);
    held = false;
  }
  bool still_named() override {
    const FileHandle named(
        CreateFileW(path_.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return named.valid() && same_file(handle_.get(), named.get());
  }
  void remove_name() override {
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &remove, sizeof(remove));
  }

 private:
  static OVERLAPPED at_byte(rules::LockByte byte) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(byte);
    return at;
  }

  fs::path path_;
  FileHandle handle_;
  bool held_[2] = {false, false};
};

constexpr DWORD NOT_A_FILE = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

rules::OpenedLockFile open_lock_file(const fs::path& path, rules::LockUse use) {
  FileHandle handle(CreateFileW(path.c_str(), GENERIC_READ | DELETE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle.valid()) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.get(), &info)) fail("cannot read the lock file", path, GetLastError());
    if ((info.dwFileAttributes & NOT_A_FILE) != 0 || GetFileType(handle.get()) != FILE_TYPE_DISK) {
      fail("cannot use as the lock file, as it is not a regular file", path, ERROR_INVALID_PARAMETER);
    }
    return {std::make_unique<LockFile>(path, std::move(handle))};
  }
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const DWORD attributes_error = GetLastError();
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & NOT_A_FILE) != 0) {
    fail("cannot use as the lock file, as it is not a regular file", path, error);
  }
  const bool nothing_there =
      attributes == INVALID_FILE_ATTRIBUTES &&
      (attributes_error == ERROR_FILE_NOT_FOUND || attributes_error == ERROR_PATH_NOT_FOUND);
  // A lock file whose removal is pending refuses every opener, also a look at its attributes.
  if (error == ERROR_ACCESS_DENIED && !nothing_there) return {nullptr, true};
  // A read in a folder that is missing or that this user may not write to needs no lock: no write
  // of ours can happen there.
  const bool unwritable = error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND ||
                          error == ERROR_WRITE_PROTECT || error == ERROR_FILE_NOT_FOUND;
  if (use == rules::LockUse::read && unwritable) return {};
  fail("cannot open the lock file", path, error);
}

// The owner and the access list of a file, which the file that replaces it keeps.
class FileSecurity {
 public:
  explicit FileSecurity(const fs::path& file) {
    const DWORD error =
        GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner_, &group_, &access_list_, nullptr, &descriptor_);
    if (error != ERROR_SUCCESS) fail("cannot read the permissions of", file, error);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor_, &control, &revision)) protected_ = (control & SE_DACL_PROTECTED) != 0;
  }
  ~FileSecurity() { LocalFree(descriptor_); }
  FileSecurity(const FileSecurity&) = delete;
  FileSecurity& operator=(const FileSecurity&) = delete;

  // Gives the file open as `handle` at `path` the owner, where this process may give it (a file
  // of another user saved by an administrator; otherwise the file stays this user's, as any new
  // file would be), and the access list. The list goes through the handle, which keeps the rights
  // it was opened with also when the list takes them from this user; as it is, inherited entries
  // included, since the file stays in the same folder.
  void give_to(HANDLE handle, const fs::path& path) const {
    SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner_, group_, nullptr, nullptr);
    const SECURITY_INFORMATION access_list =
        DACL_SECURITY_INFORMATION |
        (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD error = SetSecurityInfo(handle, SE_FILE_OBJECT, access_list, nullptr, nullptr, access_list_, nullptr);
    if (error != ERROR_SUCCESS) fail("cannot set the permissions of", path, error);
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  PSID owner_ = nullptr;
  PSID group_ = nullptr;
  PACL access_list_ = nullptr;
  bool protected_ = false;
};

// A fresh temporary file beside the file it will replace; removed again unless it was moved.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& file) {
    for (int attempt = 0;; ++attempt) {
      path_ = rules::fresh_temporary_for(file);
      // CREATE_NEW never opens what is there already, a link included.
      handle_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
      if (handle_.valid()) return;
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt + 1 == TEMPORARY_NAME_TRIES) fail("cannot create", path_, error);
    }
  }
  ~TemporaryFile() {
    handle_.reset();
    if (!moved_) DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  HANDLE handle() const { return handle_.get(); }
  const fs::path& path() const { return path_; }

  void write_all(std::string_view content) {
    while (!content.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), content.data(), chunk, &written, nullptr)) fail("cannot write", path_, GetLastError());
      content.remove_prefix(written);
    }
  }

  // Flushes the file, gives it `security` (when given) and then `attributes` (as a new access list
  // may change them), closes it and moves it to `file` in one step, through to the disk. False when
  // `replace` is off and something is at `file` already.
  bool move_to(const fs::path& file, bool replace, DWORD attributes, const FileSecurity* security = nullptr) {
    if (!FlushFileBuffers(handle_.get())) fail("cannot flush", path_, GetLastError());
    if (security != nullptr) security->give_to(handle_.get(), path_);
    if (attributes != FILE_ATTRIBUTE_NORMAL) {
      FILE_BASIC_INFO basic{};  // times of 0 stay as they are
      basic.FileAttributes = attributes;
      if (!SetFileInformationByHandle(handle_.get(), FileBasicInfo, &basic, sizeof(basic))) {
        fail("cannot set the attributes of", path_, GetLastError());
      }
    }
    if (!handle_.close()) fail("cannot close", path_, GetLastError());
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // Windows refuses to replace a file that is open without leave to delete it, as the C
    // runtime's readers open it (a virus scanner, an indexer, an older instance of the program).
    // Such a hold lasts moments, and the lock keeps other writers out meanwhile, so the move is
    // tried again for a while.
    const auto held_deadline = std::chrono::steady_clock::now() + OPEN_TARGET_WAIT;
    while (!MoveFileExW(path_.c_str(), file.c_str(), flags)) {
      const DWORD error = GetLastError();
      if (refused_for_a_moment(error, file) && std::chrono::steady_clock::now() < held_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that it can be removed
        return false;
      }
      SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
      fail("cannot replace", file, path_, error);
    }
    moved_ = true;
    return true;
  }

 private:
  fs::path path_;
  FileHandle handle_;
  bool moved_ = false;
};

// The attributes that a file passes on to the one that replaces it, read-only among them, as the
// permission flags of a replaced file are kept elsewhere.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD kept_attributes(DWORD attributes) {
  const DWORD kept = attributes & KEPT_ATTRIBUTES;
  return kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept;
}

bool something_at(const fs::path& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void replace_file_durably(const fs::path& target, std::string_view content, std::chrono::milliseconds lock_wait) {
  const fs::path file = rules::file_written_for(target);
  const rules::HeldLock lock(file, rules::LockUse::write, lock_wait, open_lock_file);
  rules::remove_leftover_temporaries(file);
  TemporaryFile temporary(file);
  temporary.write_all(content);
  const DWORD existing = GetFileAttributesW(file.c_str());
  if (existing == INVALID_FILE_ATTRIBUTES) {
    temporary.move_to(file, true, FILE_ATTRIBUTE_NORMAL);
    return;
  }
  const FileSecurity security(file);
  // Windows refuses to move anything over a read-only file; the new one is read-only again.
  const bool read_only = (existing & FILE_ATTRIBUTE_READONLY) != 0;
  if (read_only && !SetFileAttributesW(file.c_str(), existing & ~FILE_ATTRIBUTE_READONLY)) {
    fail("cannot replace", file, GetLastError());
  }
  try {
    temporary.move_to(file, true, kept_attributes(existing), &security);
  } catch (...) {
    if (read_only) SetFileAttributesW(file.c_str(), existing);
    throw;
  }
}

bool copy_file_durably(const fs::path& source, const fs::path& destination, std::chrono::milliseconds lock_wait) {
  if (something_at(destination)) return false;
  const rules::HeldLock lock(destination, rules::LockUse::write, lock_wait, open_lock_file);
  rules::remove_leftover_temporaries(destination);
  // Another instance may have copied it while this one waited for the lock.
  if (something_at(destination)) return false;

  const FileHandle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!in.valid()) fail("cannot open", source, GetLastError());
  // The times are read before the copy, whose reading may move the source's access time.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(in.get(), &info)) fail("cannot read the times of", source, GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) fail("cannot copy", source, ERROR_INVALID_PARAMETER);

  TemporaryFile temporary(destination);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      fail("cannot read", source, GetLastError());
    }
    if (got == 0) break;
    temporary.write_all(std::string_view(buffer.data(), got));
  }
  if (!SetFileTime(temporary.handle(), nullptr, &info.ftLastAccessTime, &info.ftLastWriteTime)) {
    fail("cannot set the times of", temporary.path(), GetLastError());
  }
  return temporary.move_to(destination, false, kept_attributes(info.dwFileAttributes));
}

std::string read_file_whole(const fs::path& path, std::chrono::milliseconds lock_wait) {
  // No write of ours replaces the file while the lock is held. A replacement by another program
  // takes the name away for a moment (its old file is pending deletion), and an open then meets a
  // refusal.
  const rules::HeldLock lock(rules::file_written_for(path), rules::LockUse::read, lock_wait, open_lock_file);
  const auto deadline = std::chrono::steady_clock::now() + OPEN_TARGET_WAIT;
  FileHandle in;
  for (;;) {
    in.reset(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (in.valid()) break;
    const DWORD error = GetLastError();
    if (!refused_for_a_moment(error, path) || std::chrono::steady_clock::now() >= deadline) {
      fail("cannot read", path, error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string content;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      fail("cannot read", path, GetLastError());
    }
    if (got == 0) return content;
    content.append(buffer.data(), got);
  }
}

}  // namespace pinemoth::platform
