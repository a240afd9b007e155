#include "platform/web_browser.hpp"

#include <stdexcept>

namespace pinemoth::platform {

bool is_web_address(const std::string& url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end + 3 == url.size()) return false;
  std::string scheme = url.substr(0, scheme_end);
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (scheme != "http" && scheme != "https") return false;
  // A raw control character (a NUL, a line break) has no place in an address and could cut it
  // short on its way to the system.
  for (const char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

void open_in_default_browser(const std::string& url) {
  if (!is_web_address(url)) throw std::invalid_argument("not a web address: " + url);
  detail::hand_to_default_browser(url);
}

}  // namespace pinemoth::platform
