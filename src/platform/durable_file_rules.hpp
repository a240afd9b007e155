#pragma once
// The parts of a durable write that are the same on every platform: which file is really written,
// and the names of its lock file and temporary files. Used by the platform halves of
// durable_file.hpp only.
#include <cstdint>
#include <filesystem>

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

}  // namespace pinemoth::platform::durable_file_rules
