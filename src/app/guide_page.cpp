#include "app/guide_page.hpp"

#include "app/free_app.hpp"
#include "app/wrapped_text.hpp"
#include "app/layout_scale.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {

void GuidePage::show() {
  FreeApp& app = window_;
  app.shell().clear();
  const tk::Widget page = app.content.create("ttk::frame", {"-padding", px(app, 14)});
  page.pack({"-fill", "both", "-expand", true});
  const char* anchor = app.rtl() ? "e" : "w";
  page.create("ttk::label", {"-text", app.tr("راهنمای شروع برنامه"), "-font", tk::Value{app.ui_font, 22, "bold"},
                             "-style", "PageTitle.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor});
  const tk::Widget text = page.create("text", {"-wrap", "word", "-font", tk::Value{app.ui_font, 11}});
  text.pack({"-fill", "both", "-expand", true, "-pady", px(app, 12)});
  show_wrapped_in_text_widget(text, i18n::translate("GUIDE_FULL", app.lang, i18n::ApplyBidi::no), app.lang);
}

}  // namespace pinemoth::app
