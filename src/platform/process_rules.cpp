#include "platform/process_rules.hpp"

#include <algorithm>
#include <map>

namespace pinemoth::platform::detail {

std::vector<std::uint32_t> process_tree(std::uint32_t root, std::uint64_t root_created,
                                        const std::vector<ListedProcess>& listing, const CreationTime& created) {
  std::multimap<std::uint32_t, std::uint32_t> children;
  for (const auto& entry : listing) {
    if (entry.pid != 0 && entry.pid != entry.parent) children.emplace(entry.parent, entry.pid);
  }
  std::vector<std::uint32_t> tree{root};
  std::vector<std::uint64_t> creation{root_created};
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const auto [first, last] = children.equal_range(tree[next]);
    for (auto it = first; it != last; ++it) {
      const std::uint32_t child = it->second;
      if (std::find(tree.begin(), tree.end(), child) != tree.end()) continue;
      const auto child_created = created(child);
      if (!child_created || *child_created < creation[next]) continue;
      tree.push_back(child);
      creation.push_back(*child_created);
    }
  }
  return tree;
}

std::string console_output_lines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

namespace {

bool is_absolute_folder(std::wstring_view folder) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // "C:\..." or a network share "\\server\...": "C:bin" and "\bin" depend on the current drive
  // and folder.
  const bool drive = folder.size() >= 3 && ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z')) &&
                     folder[1] == L':' && separator(folder[2]);
  const bool share = folder.size() >= 3 && separator(folder[0]) && separator(folder[1]) && !separator(folder[2]);
  return drive || share;
}

}  // namespace

std::vector<std::wstring> program_candidates(std::wstring_view path, std::wstring_view program) {
  std::wstring name(program);
  if (name.find(L'.') == std::wstring::npos) name += L".exe";
  std::vector<std::wstring> candidates;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(L';', start), path.size());
    std::wstring_view folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    if (!is_absolute_folder(folder)) continue;
    std::wstring candidate(folder);
    if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
    candidates.push_back(candidate + name);
  }
  return candidates;
}

}  // namespace pinemoth::platform::detail
