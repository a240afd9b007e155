#include "platform/web_browser.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/process.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows_error.hpp"

namespace pinemoth::platform::detail {

void hand_to_default_browser(const std::string& url) {
  // The shell's own "open" verb picks the user's browser. Whether the browser then shows the page
  // is not examined, as on other platforms; that the shell could not hand it over is, and the
  // caller shows it. The shell shows no dialog of its own for that.
  const std::wstring address = to_wide(url);
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof(request);
  request.fMask = SEE_MASK_FLAG_NO_UI;
  request.lpVerb = L"open";
  request.lpFile = address.c_str();
  request.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&request)) {
    throw ProcessError("cannot open " + url + ": " + system_error_text(GetLastError()));
  }
}

}  // namespace pinemoth::platform::detail
