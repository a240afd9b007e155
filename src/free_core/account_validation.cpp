#include "free_core/account_validation.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/lenient.hpp"

namespace pinemoth::free_core {
namespace {

constexpr std::size_t MAX_USERNAME_LENGTH = 30;
constexpr std::int64_t MIN_REELS = 1;
constexpr std::int64_t MAX_REELS = 50;

std::string cleaned_username(const Json& username) {
  const std::string text = common::is_truthy(username) ? common::text_form(username) : "";
  std::string cleaned(common::trim_white_space(text));
  // Exactly one "@" goes: a second one, or a blank behind it, is a typing error to reject.
  if (!cleaned.empty() && cleaned.front() == '@') cleaned.erase(0, 1);
  return cleaned;
}

// Instagram's own username alphabet: ASCII letters and digits, full stops and underscores. Bytes,
// not characters: every byte of a multi-byte UTF-8 character falls outside it.
bool is_username_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

bool username_is_valid(std::string_view name) {
  if (name.empty() || name.size() > MAX_USERNAME_LENGTH) return false;
  if (!std::all_of(name.begin(), name.end(), is_username_byte)) return false;
  return name.find("..") == std::string_view::npos && name.front() != '.' && name.back() != '.';
}

Json collector_config(const std::string& name, std::int64_t limit) {
  return Json{
      {"name", name},
      {"instagram_username", name},
      {"max_reels", limit},
      {"output_folder", "free"},
      {"max_stale_after_window", 30},
      {"collection_methods", Json{{"reels_feed", Json{{"enabled", true}, {"max_reels", limit}}}}},
  };
}

}  // namespace

std::pair<bool, Json> validate_instagram_account(const Json& username, const Json& max_reels) {
  const std::string name = cleaned_username(username);
  if (!username_is_valid(name)) return {false, "username"};

  // The limit is read from its text form, so 5.0 and true fail like "5.0" and "True" would.
  const auto limit = common::parse_whole_number(common::text_form(max_reels));
  if (!limit || *limit < MIN_REELS || *limit > MAX_REELS) return {false, "limit"};

  return {true, collector_config(name, *limit)};
}

}  // namespace pinemoth::free_core
