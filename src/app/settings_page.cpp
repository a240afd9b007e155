#include "app/settings_page.hpp"

#include "app/free_app.hpp"
#include "app/settings_rules.hpp"
#include "app/ui_dialogs.hpp"
#include "app/wrapped_text.hpp"
#include "app/layout_scale.hpp"
#include "common/lenient.hpp"
#include "free_core/config_loader.hpp"
#include "i18n/translate.hpp"
#include "platform/file_patterns.hpp"

namespace pinemoth::app {
namespace {

constexpr const char* settings_title = "تنظیمات";

}  // namespace

void SettingsPage::show() {
  FreeApp& app = window_;
  app.shell().clear();
  const tk::Widget page = app.shell().scrollable_page(12);
  const auto tr = [&app](const std::string& key) { return app.tr(key); };
  const bool right_to_left = app.rtl();
  const std::string anchor = right_to_left ? "e" : "w";

  app.shell().page_heading(page, settings_title);

  const tk::Widget chrome_box = page.create("ttk::labelframe", {"-text", tr("Chrome Browser"), "-padding", px(app, 14)});
  chrome_box.pack({"-fill", "x", "-pady", px(app, 8, 10)});
  chrome_box.create("ttk::label", {"-text", tr("Chrome executable path"), "-anchor", anchor})
      .pack({"-anchor", anchor, "-fill", "x"});
  // The entry and its button keep this order in every language.
  const tk::Widget path_row = chrome_box.create("ttk::frame");
  path_row.pack({"-fill", "x", "-pady", px(app, 8)});
  path_row.create("ttk::entry", {"-textvariable", app.chrome_var})
      .pack({"-side", "left", "-fill", "x", "-expand", true, "-padx", px(app, 0, 6)});
  path_row.create("ttk::button", {"-text", tr("Browse"), "-command", tk::callback([this] { browse_chrome(); })})
      .pack({"-side", "left"});
  chrome_box.create("ttk::label", {"-text", tr("Separate Free Chrome profile will be used."), "-style",
                                   "Muted.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor, "-fill", "x", "-pady", px(app, 4, 0)});

  const tk::Widget validation_box = page.create("ttk::labelframe", {"-text", tr("Validation"), "-padding", px(app, 14)});
  validation_box.pack({"-fill", "x", "-pady", px(app, 10)});
  validation_box.create("ttk::label", {"-text", tr("Maximum Reel age (hours)"), "-anchor", anchor})
      .pack({"-anchor", anchor});

  app.age_var = tk::StringVar(app.interp(), age_field_text(app.store->validation()));

  const tk::Widget age_row = validation_box.create("ttk::frame");
  age_row.pack({"-fill", "x", "-pady", px(app, 6)});
  age_row.create("ttk::entry", {"-textvariable", app.age_var, "-width", 14})
      .pack({"-side", right_to_left ? "right" : "left"});
  set_wrapped_text(validation_box.create("ttk::label", {"-style", "Muted.TLabel", "-anchor", anchor, "-justify",
                                                       right_to_left ? "right" : "left"}),
                   i18n::translate(
                       "Older Reels are excluded from Free results. Monitoring and growth analysis are not included.",
                       app.lang, i18n::ApplyBidi::no),
                   app.lang, px(app, 820))
      .pack({"-anchor", anchor, "-fill", "x", "-pady", px(app, 4, 0)});

  page.create("ttk::button", {"-text", tr("ذخیره تنظیمات"), "-style", "Primary.TButton", "-command",
                              tk::callback([this] { save(); })})
      .pack({"-anchor", anchor, "-pady", px(app, 8, 12)});
}

void SettingsPage::browse_chrome() {
  FreeApp& app = window_;
  const std::string chosen = app.interp().eval(
      {"tk_getOpenFile", "-title", i18n::translate("Select Chrome executable", app.lang, i18n::ApplyBidi::no),
       "-filetypes",
       tk::Value({tk::Value({file_dialog_text("Executable", app.lang), platform::executable_file_pattern()}),
                  tk::Value({file_dialog_text("All files", app.lang), platform::any_file_pattern()})})});
  if (!chosen.empty()) app.chrome_var.set(chosen);
}

void SettingsPage::save() {
  FreeApp& app = window_;
  // The age is checked before anything is stored, so a refused age leaves the browser settings
  // untouched as well. A null refusal_key means accepted, and hours is read only then.
  const AgeCheck age = check_age_text(app.age_var.get());
  if (age.refusal_key) {
    show_localized_warning(app, i18n::translate(age.refusal_key, app.lang, i18n::ApplyBidi::no), app.lang, settings_title);
    return;
  }
  // Changes one key in a copy of the whole section, so its other keys go back to save as they
  // were.
  common::Json browser = app.store->browser();
  browser["chrome_path"] = std::string(common::trim_white_space(app.chrome_var.get()));
  app.store->save(free_core::BROWSER_FILE, browser);

  common::Json validation = app.store->validation();
  validation["max_reel_age_hours"] = age.hours;
  app.store->save(free_core::VALIDATION_FILE, validation);

  // Reached once both save calls have returned; the warning dialog also serves to confirm success.
  show_localized_warning(app, i18n::translate("Settings saved.", app.lang, i18n::ApplyBidi::no), app.lang, settings_title);
}

}  // namespace pinemoth::app
