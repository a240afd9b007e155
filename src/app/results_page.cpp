// The final-results page, the getting-started guide and the opener of external web links.
#include "app/free_app.hpp"
#include "app/results_view.hpp"
#include "app/ui_dialogs.hpp"
#include "app/wrapped_text.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "platform/web_browser.hpp"

namespace pinemoth::app {

void FreeApp::show_results() {
  _clear();
  const tk::Widget page = content.create("ttk::frame", {"-padding", 12});
  page.pack({"-fill", "both", "-expand", true});
  // A new screen each time: search and sort start afresh whenever the page is opened.
  results = std::make_shared<FreeResultsView>(page, db, tk::Options{"-padding", 8}, this);
  results->pack({"-fill", "both", "-expand", true});
  results->refresh();
}

void FreeApp::show_guide() {
  _clear();
  const tk::Widget page = content.create("ttk::frame", {"-padding", 14});
  page.pack({"-fill", "both", "-expand", true});
  const char* anchor = rtl() ? "e" : "w";
  page.create("ttk::label", {"-text", tr("راهنمای شروع برنامه"), "-font", tk::Value{ui_font, 22, "bold"}, "-style",
                             "PageTitle.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor});
  const tk::Widget text = page.create("text", {"-wrap", "word", "-font", tk::Value{ui_font, 11}});
  text.pack({"-fill", "both", "-expand", true, "-pady", 12});
  show_wrapped_in_text_widget(text, i18n::translate("GUIDE_FULL", lang, i18n::ApplyBidi::no), lang);
}

void FreeApp::_open_external_link(const std::string& url) {
  try {
    platform::open_in_default_browser(url);
  } catch (const std::exception& error) {
    show_localized_warning(*this, error.what(), lang, "خطا");
  }
}

}  // namespace pinemoth::app
