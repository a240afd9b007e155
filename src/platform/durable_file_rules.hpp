#pragma once
// The parts of a durable write that are the same on every platform: which file is really written,
// and the names of its lock file and temporary files. Used by the platform halves of
// durable_file.hpp only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace pinemoth::platform::durable_file_rules {

// The file a write of `target` replaces: `target` itself, or, when it is a symbolic link, the file
// at the end of its chain of links (which need not exist yet). A chain of more than 40 links is
// taken for a loop and throws std::filesystem::filesystem_error.
std::filesystem::path file_written_for(const std::filesystem::path& target);

// ".NAME.lock" beside `file`.
std::filesystem::path lock_file_for(const std::filesystem::path& file);

// ".NAME.tmp-" and 16 hexadecimal digits of a fresh random number, beside `file`.
std::filesystem::path fresh_temporary_for(const std::filesystem::path& file);

// True when `candidate` has the name of a temporary file of `file`.
bool is_temporary_of(const std::filesystem::path& candidate, const std::filesystem::path& file);

// Removes the temporary files of `file` that killed writes left behind. Called with the lock held,
// when no other write of `file` can be under way; what cannot be removed is left alone.
void remove_leftover_temporaries(const std::filesystem::path& file);

// The folder that holds `file`, "." for a bare name.
std::filesystem::path folder_of(const std::filesystem::path& file);

// ---- The lock of a file ----
//
// Writes of a file take its lock exclusively, reads of it shared, so that no read of ours is under
// way while a write replaces the file (Windows refuses to replace a file that is open) and no write
// waits for ever behind a stream of reads. The lock is two byte-range locks on the lock file, which
// belong to the open lock file, not to the process (so threads exclude each other too) and go
// with a process that dies:
// - the gate (byte 0): a writer holds it exclusively for its whole write; a reader holds it only
//   for the moment it takes the next byte, so that a waiting writer keeps new readers out;
// - the access (byte 1): exclusive for a writer, shared among readers.
// Whoever lets go of the lock while no one else holds either byte removes the lock file first. A
// waiter that then gets the bytes of the removed file finds that the name no longer leads to it
// and starts again on the name's new file.
// Every wait is bounded: the locks are tried without blocking, again and again until a deadline.

enum class LockUse { read, write };
enum class LockByte { gate = 0, access = 1 };

// One open lock file, as a platform half gives it to the protocol above.
class OpenLockFile {
 public:
  virtual ~OpenLockFile() = default;
  // Takes the lock of `byte` when no other open file holds a conflicting one; false when one does.
  // Throws std::filesystem::filesystem_error on any other failure.
  virtual bool try_lock(LockByte byte, bool exclusive) = 0;
  virtual void unlock(LockByte byte) = 0;
  // Whether the lock file's name still leads to this open file.
  virtual bool still_named() = 0;
  // Takes the name away from the file; it goes when it is closed.
  virtual void remove_name() = 0;
};

using Deadline = std::chrono::steady_clock::time_point;

// What a platform half's opening of a lock file gave.
struct OpenedLockFile {
  // The open lock file; null when there is none (see `busy`).
  std::unique_ptr<OpenLockFile> file;
  // True when the name refuses openers for a moment (the removal of the lock file is pending, on
  // Windows): try again. False with no file: for a read where no lock file can be made (a folder
  // that this user may not write to, where no write of ours can happen either), read without one.
  bool busy = false;
};

// Opens the lock file at the path, creating it when missing. Throws std::filesystem::filesystem_error
// at once for something else than a regular file at the name (a folder, a link, a FIFO), never
// opening it in a way that could block.
using LockFileOpener = std::function<OpenedLockFile(const std::filesystem::path&, LockUse)>;

// Calls `attempt` until it returns true or `deadline` has passed, with short pauses between the
// attempts. True when an attempt succeeded; it is tried at least once.
bool retry_until(Deadline deadline, const std::function<bool()>& attempt);

// The lock of `file` for one read or write, held from construction to destruction. Waits for it at
// most `wait`, then throws std::filesystem::filesystem_error naming `file` and its lock file.
class HeldLock {
 public:
  HeldLock(const std::filesystem::path& file, LockUse use, std::chrono::milliseconds wait, const LockFileOpener& open);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  std::unique_ptr<OpenLockFile> lock_file_;
  LockUse use_;
};

}  // namespace pinemoth::platform::durable_file_rules
