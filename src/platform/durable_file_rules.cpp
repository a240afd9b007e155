/*
 * Works out which paths a durable write touches and clears away what killed writes left. A
 * replacing write resolves links first and derives the lock and temporary names from the resolved
 * file, so writes through different links to one file meet at the same lock. The cleanup
 * recognises names by the prefix and digit count used to make them, so both sides must change
 * together.
 */
#include "platform/durable_file_rules.hpp"

#include <array>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

namespace pinemoth::platform::durable_file_rules {
namespace fs = std::filesystem;
namespace {

constexpr int MAX_LINKS_FOLLOWED = 40;
constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr std::size_t UNIQUE_DIGITS = 16;

std::string hidden_name(const fs::path& file, std::string_view suffix) {
  return "." + file.filename().string() + std::string(suffix);
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

fs::path file_written_for(const fs::path& target) {
  fs::path file = target;
  for (int followed = 0;; ++followed) {
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    if (!fs::is_symlink(status)) return file;
    // Forty links are followed; a forty-first throws.
    if (followed == MAX_LINKS_FOLLOWED) {
      throw fs::filesystem_error("too many links to follow", target, std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    const fs::path next = fs::read_symlink(file);
    // A relative link counts from the folder that holds the link: /a/x leading to b/y gives
    // /a/b/y.
    file = next.is_absolute() ? next : folder_of(file) / next;
  }
}

fs::path lock_file_for(const fs::path& file) { return folder_of(file) / hidden_name(file, ".lock"); }

fs::path fresh_temporary_for(const fs::path& file) {
  // Exclusive creation makes a clash harmless (the caller tries another name); a good random
  // source makes it rare, also between processes started at the same moment.
  static std::mutex lock;
  // Seeded once, on first use, from two draws that fill the upper and lower half; later draws
  // share this engine and therefore need the lock.
  static std::mt19937_64 numbers{[] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }()};
  std::uint64_t unique;
  {
    std::lock_guard guard(lock);
    unique = numbers();
  }
  std::string digits(UNIQUE_DIGITS, '0');
  // Fills from the right, four bits a digit, keeping leading zeros: 0x2f gives fourteen zeros and
  // then 2f.
  for (std::size_t i = UNIQUE_DIGITS; i-- > 0; unique >>= 4) digits[i] = "0123456789abcdef"[unique & 0xF];
  return folder_of(file) / (hidden_name(file, TEMPORARY_MARK) + digits);
}

bool is_temporary_of(const fs::path& candidate, const fs::path& file) {
  const std::string prefix = hidden_name(file, TEMPORARY_MARK);
  const std::string name = candidate.filename().string();
  // For a.json the prefix has 12 characters, so only names of exactly 28 can match.
  if (name.size() != prefix.size() + UNIQUE_DIGITS || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!is_hex_digit(name[i])) return false;
  }
  return true;
}

void remove_leftover_temporaries(const fs::path& file) {
  std::error_code error;
  fs::directory_iterator entries(folder_of(file), error);
  if (error) return;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code ignored;
    // A folder with such a name is skipped, since remove would delete it when empty.
    if (is_temporary_of(entries->path(), file) && !entries->is_directory(ignored)) fs::remove(entries->path(), ignored);
  }
}

fs::path folder_of(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace pinemoth::platform::durable_file_rules
