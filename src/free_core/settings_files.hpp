#pragma once
// File operations of the settings store that the platform does differently: a replace that
// survives a crash or power loss, and a copy that keeps the source's times and permissions.
#include <filesystem>
#include <string_view>

namespace pinemoth::free_core {

// Writes `content` to `temporary` (created or emptied), flushes it to disk, renames it over
// `target` in one step and flushes the folder entry, so that `target` holds either its old or its
// new text, also after a crash. Throws std::filesystem::filesystem_error naming the file.
void replace_file_durably(const std::filesystem::path& target, const std::filesystem::path& temporary,
                          std::string_view content);

// Copies a file with its content, permission flags and access and modification times. Fails
// when `destination` exists. Throws std::filesystem::filesystem_error naming the files.
void copy_file_with_times(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace pinemoth::free_core
