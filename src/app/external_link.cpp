#include "app/external_link.hpp"

#include <algorithm>
#include <cctype>
#include <exception>

#include "app/free_app.hpp"
#include "app/ui_dialogs.hpp"
#include "i18n/rtl_display.hpp"
#include "platform/web_browser.hpp"

namespace pinemoth::app {

bool is_web_address(std::string_view url) {
  const auto has_scheme = [url](std::string_view scheme) {
    return url.size() > scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(), [](char wanted, char seen) {
             return wanted == std::tolower(static_cast<unsigned char>(seen));
           });
  };
  return has_scheme("http://") || has_scheme("https://");
}

void open_external_link(FreeApp& window, const std::string& url) {
  try {
    platform::open_in_default_browser(url);
  } catch (const std::exception& error) {
    show_localized_warning(window, error.what(), window.lang, "خطا");
  }
}

}  // namespace pinemoth::app
