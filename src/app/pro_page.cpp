#include "app/pro_page.hpp"

#include "app/external_link.hpp"
#include "app/free_app.hpp"
#include "app/pro_page_content.hpp"
#include "app/wrapped_text.hpp"
#include "app/layout_scale.hpp"
#include "common/web_origin.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {
namespace {

// The first colour is the link at rest, the second the link under the pointer.
constexpr const char* link_colour = "#006fc4";
constexpr const char* link_hover_colour = "#004b86";

}  // namespace

// Both entries show "@" plus the handle, while the Instagram address uses the bare handle as its
// path: the origin, "/", the handle and a closing "/".
std::array<ProContact, 2> pro_contacts() {
  const std::string link_text = std::string("@") + PRO_CONTACT_HANDLE;
  return {{
      {"تلگرام", link_text, PRO_TELEGRAM_ADDRESS},
      {"اینستاگرام", link_text, common::instagram_origin() + "/" + PRO_CONTACT_HANDLE + "/"},
  }};
}

std::string pro_value_text(const char* pro_key, const std::string& lang) {
  // The translation is fetched without bidi handling, because the mark must be joined to it first;
  // preparing the value alone would order it without the mark.
  return i18n::display_text("✓  " + i18n::translate(pro_key, lang, i18n::ApplyBidi::no), lang);
}

void ProPage::show() {
  FreeApp& app = window_;
  app.shell().clear();
  const tk::Widget page = app.shell().scrollable_page(14);
  const std::string& ui_font = app.ui_font;
  const std::string& lang = app.lang;
  const auto tr = [&app](const std::string& key) { return app.tr(key); };
  const bool right_to_left = app.rtl();
  const std::string anchor = right_to_left ? "e" : "w";
  const std::string justify = right_to_left ? "right" : "left";
  const std::string reading_side = right_to_left ? "right" : "left";

  app.shell().page_heading(page, "معرفی نسخه حرفه\u200Cای");

  const tk::Widget banner = page.create("ttk::frame", {"-style", "ProHero.TFrame", "-padding", px(app, 20)});
  banner.pack({"-fill", "x", "-pady", px(app, 4, 12)});
  banner
      .create("ttk::label", {"-text", tr("Pinemoth حرفه\u200Cای"), "-style", "ProHeroTitle.TLabel", "-font",
                             tk::Value({ui_font, 23, "bold"}), "-anchor", anchor})
      .pack({"-anchor", anchor, "-fill", "x"});
  set_wrapped_text(
      banner.create("ttk::label", {"-style", "ProHeroText.TLabel", "-justify", justify, "-anchor", anchor}),
      i18n::translate("با نسخه حرفه\u200Cای، ریلزهای بیشتری را از چند حساب جمع\u200Cآوری کنید، عملکرد آن\u200Cها را "
                      "پایش کنید و نتایج برتر را هوشمندانه\u200Cتر انتخاب کنید.",
                      lang, i18n::ApplyBidi::no),
      lang, px(app, 900))
      .pack({"-anchor", anchor, "-fill", "x", "-pady", px(app, 8, 12)});
  const tk::Widget contacts = banner.create("ttk::frame", {"-style", "ProHero.TFrame"});
  contacts.pack({"-anchor", anchor, "-fill", "x", "-pady", px(app, 2, 0)});

  for (const ProContact& contact : pro_contacts()) {
    const tk::Widget line = contacts.create("ttk::frame", {"-style", "ProHero.TFrame"});
    line.pack({"-anchor", anchor, "-pady", px(app, 3)});
    // The colon is part of the label's text when it is prepared, so that it follows the label in the
    // reading direction; right to left the label stands at the right and its link to its left.
    const std::string label = i18n::translate(contact.label_key, lang, i18n::ApplyBidi::no) + ": ";
    line.create("ttk::label", {"-text", i18n::display_text(label, lang), "-style", "ProHeroText.TLabel"})
        .pack({"-side", reading_side});
    const tk::Widget link =
        line.create("label", {"-text", contact.link_text, "-background", "#eaf5ff", "-foreground", link_colour,
                              "-font", tk::Value({ui_font, 10, "underline"}), "-cursor", "hand2", "-padx", px(app, 5)});
    link.pack({"-side", reading_side});
    const std::string address = contact.address;
    link.bind("<Button-1>", [&app, address](const tk::Event&) {
      open_external_link(app, address);
      return tk::Propagation::proceed;
    });
    link.bind("<Enter>", [link](const tk::Event&) {
      link.configure({"-foreground", link_hover_colour});
      return tk::Propagation::proceed;
    });
    link.bind("<Leave>", [link](const tk::Event&) {
      link.configure({"-foreground", link_colour});
      return tk::Propagation::proceed;
    });
  }

  const tk::Widget compare =
      page.create("ttk::labelframe", {"-text", tr("مقایسه امکانات و قابلیت\u200Cهای نسخه\u200Cها"), "-padding", px(app, 12)});
  compare.pack({"-fill", "x", "-pady", px(app, 0, 12)});
  for (int column = 0; column < 3; ++column)
    app.interp().call({"grid", "columnconfigure", compare.path(), column, "-weight", 3, "-uniform", "compare"});

  for (int column = 0; column < 3; ++column) {
    compare
        .create("ttk::label", {"-text", tr(PRO_COMPARISON_HEADER[column]), "-style",
                               PRO_COMPARISON_HEADER_STYLES[column], "-anchor", "center", "-padding", px(app, 10)})
        .grid({"-row", 0, "-column", column, "-sticky", "nsew", "-padx", px(app, 2), "-pady", px(app, 0, 4)});
  }
  int grid_row = 1;
  for (std::size_t i = 0; i < PRO_COMPARISON_ROWS.size(); ++i) {
    const ProComparisonRow& row = PRO_COMPARISON_ROWS[i];
    const tk::Options cell = {"-row", grid_row, "-sticky", "nsew", "-padx", px(app, 2), "-pady", px(app, 1)};
    const auto place = [&cell](const tk::Widget& label, int column) {
      tk::Options options = cell;
      options.insert(options.end(), {"-column", column});
      label.grid(options);
    };
    place(compare.create("ttk::label", {"-text", tr(row.feature_key), "-style", "CompareFeature.TLabel", "-anchor",
                                        anchor, "-padding", px(app, 10, 9)}),
          0);
    place(compare.create("ttk::label", {"-text", tr(row.free_key), "-style", "CompareFree.TLabel", "-anchor",
                                        "center", "-padding", px(app, 8, 9)}),
          1);
    place(compare.create("ttk::label", {"-text", pro_value_text(row.pro_key, lang), "-style",
                                        "CompareProValue.TLabel", "-anchor", "center", "-padding", px(app, 8, 9)}),
          2);
    ++grid_row;
    if (i + 1 < PRO_COMPARISON_ROWS.size()) {
      compare.create("ttk::separator", {"-orient", "horizontal"})
          .grid({"-row", grid_row, "-column", 0, "-columnspan", 3, "-sticky", "ew", "-padx", px(app, 4)});
      ++grid_row;
    }
  }

  const tk::Widget closing = page.create("ttk::frame");
  closing.pack({"-fill", "x", "-pady", px(app, 2, 8)});
  set_wrapped_text(closing.create("ttk::label", {"-style", "Muted.TLabel", "-justify", justify, "-anchor", anchor}),
                   i18n::translate("برای دریافت نسخه حرفه\u200Cای و اطلاع از شرایط ارتقا، به وب\u200Cسایت ما مراجعه کنید.",
                                   lang, i18n::ApplyBidi::no),
                   lang, px(app, 780))
      .pack({"-anchor", anchor, "-pady", px(app, 0, 8)});
  closing
      .create("ttk::button", {"-text", tr("ارتقا به نسخه حرفه\u200Cای  ↗"), "-style", "Primary.TButton", "-command",
                              tk::callback([&app] { open_external_link(app, PRO_WEBSITE_ADDRESS); })})
      .pack({"-anchor", anchor});
}

}  // namespace pinemoth::app
