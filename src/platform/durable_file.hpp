#pragma once
// Writes that survive a crash, a kill, a second instance of the program or a full disk: a file the
// program writes holds its old or its new content, never a part of either, and an interrupted
// write leaves nothing where there was nothing. The operations are declared here once; each
// platform implements them in a file of its own (durable_file_linux.cpp, durable_file_windows.cpp),
// on the naming and link rules that both share (durable_file_rules.hpp).
//
// How a write of TARGET goes, on every platform:
// - An advisory lock on the lock file ".NAME.lock" beside it (NAME is TARGET's file name) is held
//   for the whole write, so writes of one target are serialised across threads and processes. The
//   lock of a process that dies goes with it. The lock file is removed when the write ends; one
//   left by a killed write is taken over and removed by the next.
// - The content goes to a temporary file of its own beside the target, ".NAME.tmp-" followed by
//   16 hexadecimal digits: a fresh name, created exclusively and never through a link. It is
//   written, flushed to disk, given its permission flags (and times, for a copy), renamed over the
//   target in one step, and then the folder entry is flushed.
// - While holding the lock, a write removes the temporary files of its target that an earlier,
//   killed write left behind; no leftover ever stands in the way of a later write or start.
// - A target that is a symbolic link is written through: the file the link leads to (after every
//   link in the chain) is replaced, and the link stays a link.
#include <filesystem>
#include <string>
#include <string_view>

namespace pinemoth::platform {

// Replaces the content of `target` with `content`, creating the file when it does not exist. An
// existing target keeps its permission flags (a file of mode 600 stays 600); a new one gets the
// flags a new file of this user gets. Throws std::filesystem::filesystem_error naming the file;
// then the target keeps its old content and no temporary file is left behind.
void replace_file_durably(const std::filesystem::path& target, std::string_view content);

// Copies `source` to `destination` in the same way, keeping the source's permission flags and its
// access and modification times: the copy appears whole or not at all, so a copy cut short (a kill,
// a full disk) leaves no file and the next attempt copies again. Never replaces anything: when
// something already exists at `destination` (a file, a folder, a link, also one that another
// instance created a moment ago) nothing is copied and the result is false; true when it copied.
// Throws std::filesystem::filesystem_error naming the file.
bool copy_file_durably(const std::filesystem::path& source, const std::filesystem::path& destination);

// The whole content of `path`, read so that it may be replaced by the writes above meanwhile: the
// content is the old or the new one, and the read never keeps a write from landing (on Windows the
// file is opened with leave to be renamed over, and an open that meets the moment of a replacement
// is tried again for a while). Throws std::filesystem::filesystem_error naming the file.
std::string read_file_whole(const std::filesystem::path& path);

}  // namespace pinemoth::platform
