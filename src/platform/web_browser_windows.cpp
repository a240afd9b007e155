#include "platform/web_browser.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/wide_text.hpp"

namespace pinemoth::platform::detail {

void hand_to_default_browser(const std::string& url) {
  // The shell's own "open" verb picks the user's browser; its answer is not examined, as on other
  // platforms a browser that does not come up is not.
  ShellExecuteW(nullptr, L"open", to_wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace pinemoth::platform::detail
