#pragma once
// Rules of the Windows process layer that are plain work on values. They are kept apart from the
// system calls (process_windows.cpp), so that they run, and are tested, on every platform.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pinemoth::platform::detail {

// One process as the system's listing of them all gives it: its id, and the id of the process
// that created it.
struct ListedProcess {
  std::uint32_t pid = 0;
  std::uint32_t parent = 0;
};

// When the process with that id was created, asked of the system now; none when it can no longer
// be asked (it has ended).
using CreationTime = std::function<std::optional<std::uint64_t>(std::uint32_t pid)>;

// The tree of `root` in `listing`: the root first, then each process whose listed parent is a
// member, in the order in which they are found. Windows keeps a process's parent id after the
// parent has ended, and the id may since have passed to an unrelated process: a "child" created
// before its parent is no child, and neither are its own children. One that has ended is left out
// with its children. `created` is asked once for each process that the tree may take, never for
// the root, whose creation time is `root_created`. Entries of id 0 and entries that name
// themselves as their parent (the system's idle process) are no children.
std::vector<std::uint32_t> process_tree(std::uint32_t root, std::uint64_t root_created,
                                        const std::vector<ListedProcess>& listing, const CreationTime& created);

// A console program's captured output, already decoded to UTF-8, as the program's text: each line
// end (CR LF, or a CR alone) becomes "\n", and those at the very end are dropped.
std::string console_output_lines(std::string_view text);

// Where a bare program name is looked for on PATH, in order: each folder of `path` (separated by
// ';', with surrounding double quotes removed) joined with the name, ".exe" added when the name has
// no extension. A folder entry that is empty or not absolute is skipped: it would make the lookup
// search the current folder, where anyone could leave a file of that name.
std::vector<std::wstring> program_candidates(std::wstring_view path, std::wstring_view program);

}  // namespace pinemoth::platform::detail
