/*
 * Passes an address to the platform's browser opener and turns a std::exception from it into a
 * warning in the window's language; success shows nothing.
 */
#include "app/external_link.hpp"

#include <exception>

#include "app/free_app.hpp"
#include "app/ui_dialogs.hpp"
#include "i18n/rtl_display.hpp"
#include "platform/web_browser.hpp"

namespace pinemoth::app {

void open_external_link(FreeApp& window, const std::string& url) {
  try {
    platform::open_in_default_browser(url);
  } catch (const std::exception& error) {
    show_localized_warning(window, error.what(), window.lang, "خطا");
  }
}

}  // namespace pinemoth::app
