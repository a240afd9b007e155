#pragma once
// Writes that survive a crash, a kill, a second instance of the program or a full disk: a file the
// program writes holds its old or its new content, never a part of either, and an interrupted
// write leaves nothing where there was nothing. The operations are declared here once; each
// platform implements them in a file of its own (durable_file_linux.cpp, durable_file_windows.cpp),
// on the naming and link rules that both share (durable_file_rules.hpp).
//
// How a write of TARGET goes, on every platform:
// - A lock on the lock file ".NAME.lock" beside it (NAME is TARGET's file name) is held for the
//   whole write, exclusively, so writes of one target are serialised across threads and
//   processes; a read of TARGET holds it shared, so no read of ours is under way while a write
//   replaces the file. A waiting write keeps new reads out, so reads one after another never hold
//   a write off. The lock of a process that dies goes with it. Every wait for the lock is bounded
//   (LOCK_WAIT, or the wait given): then the operation fails naming the file. Something else than
//   a regular file at the lock file's name (a folder, a link, a FIFO) fails it at once.
// - The lock file is removed when the write ends, and when a read ends while no one else holds
//   the lock; one left by a killed write is taken over and removed by the next. A read where no
//   lock file can be made (a folder this user may not write to) reads without the lock.
// - The content goes to a temporary file of its own beside the target, ".NAME.tmp-" followed by
//   16 hexadecimal digits: a fresh name, created exclusively and never through a link. It is
//   written, flushed to disk, given its permissions (and times, for a copy), renamed over the
//   target in one step, and then the folder entry is flushed.
// - While holding the lock, a write removes the temporary files of its target that an earlier,
//   killed write left behind; no leftover ever stands in the way of a later write or start.
// - A target that is a symbolic link is written through: the file the link leads to (after every
//   link in the chain) is replaced, and the link stays a link.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace pinemoth::platform {

// How long a write or a read waits for the lock of its file (held by another write, or by a
// program that keeps it) before it fails.
inline constexpr std::chrono::milliseconds LOCK_WAIT{10'000};

// Replaces the content of `target` with `content`, creating the file when it does not exist. An
// existing target keeps its permissions: its permission flags (a file of mode 600 stays 600), on
// Windows its attributes and access list, and its owner where this process may give it; a new one
// gets what a new file of this user gets there. Throws std::filesystem::filesystem_error naming the file;
// then the target keeps its old content and no temporary file is left behind.
void replace_file_durably(const std::filesystem::path& target, std::string_view content,
                          std::chrono::milliseconds lock_wait = LOCK_WAIT);

// Copies `source` to `destination` in the same way, keeping the source's permission flags and its
// access and modification times: the copy appears whole or not at all, so a copy cut short (a kill,
// a full disk) leaves no file and the next attempt copies again. Never replaces anything: when
// something already exists at `destination` (a file, a folder, a link, also one that another
// instance created a moment ago) nothing is copied and the result is false; true when it copied.
// Throws std::filesystem::filesystem_error naming the file.
bool copy_file_durably(const std::filesystem::path& source, const std::filesystem::path& destination,
                       std::chrono::milliseconds lock_wait = LOCK_WAIT);

// The whole content of `path`, read under the shared lock of the file: the content is the old or
// the new one, and no write of ours replaces the file during the read. A program of another kind
// may still hold it open (on Windows the file is opened with leave to be renamed over, and an
// open that meets the moment of a foreign replacement is tried again for a while). Throws
// std::filesystem::filesystem_error naming the file.
std::string read_file_whole(const std::filesystem::path& path, std::chrono::milliseconds lock_wait = LOCK_WAIT);

}  // namespace pinemoth::platform
