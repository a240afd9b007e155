#include "app/results_page.hpp"

#include <memory>

#include "app/free_app.hpp"
#include "app/results_view.hpp"
#include "app/ui_dialogs.hpp"
#include "app/wrapped_text.hpp"
#include "app/layout_scale.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "platform/web_browser.hpp"

namespace pinemoth::app {

void ResultsPage::show() {
  FreeApp& app = window_;
  app.shell().clear();
  // No space above and below the screen beyond the content area's own, so that all ten results
  // show at the window's default size.
  const tk::Widget page = app.content.create("ttk::frame", {"-padding", px(app, 12, 0)});
  page.pack({"-fill", "both", "-expand", true});
  // A new screen each time: search and sort start afresh whenever the page is opened.
  app.results = std::make_shared<FreeResultsView>(page, app.db, tk::Options{"-padding", px(app, 8)}, &app);
  app.results->pack({"-fill", "both", "-expand", true});
  app.results->refresh();
}

}  // namespace pinemoth::app
