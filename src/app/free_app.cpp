#include "app/free_app.hpp"

#include <array>

#include "app/layout_scale.hpp"
#include "app/results_view.hpp"

#include "app/theme.hpp"
#include "app/ui_dialogs.hpp"
#include "common/lenient.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/free_database.hpp"
#include "i18n/language_file.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "platform/desktop_integration.hpp"
#include "platform/interface_font.hpp"

namespace pinemoth::app {
namespace {

constexpr const char* default_font = "Segoe UI";
// Tk is asked for the family name, while the file is what gets registered; the two have to belong
// to the same font, or Tk substitutes another one.
constexpr const char* private_font_family = "Vazir FD";
constexpr const char* private_font_file = "Vazir-Medium-FD.ttf";
constexpr const char* ico_icon_file = "Pinemoth.ico";
constexpr const char* png_icon_file = "Pinemoth_AppIcon.png";

constexpr std::array<const char*, 8> named_fonts = {"TkDefaultFont", "TkTextFont",         "TkMenuFont",
                                                    "TkHeadingFont", "TkCaptionFont",      "TkSmallCaptionFont",
                                                    "TkIconFont",    "TkTooltipFont"};

}  // namespace

bool _register_private_font(const std::filesystem::path& font_path) {
  std::error_code error;
  // With the error_code overload a missing or unreadable path gives false instead of an exception.
  if (!std::filesystem::is_regular_file(font_path, error)) return false;
  return platform::register_private_font(font_path);
}

void _set_windows_app_identity() { platform::set_app_identity("Pinemoth.Free"); }

FreeApp::FreeApp(AppFolders folders_, const std::function<void(tk::Interp&)>& prepare)
    : tk::Widget(*tk_interp, "."), folders(std::move(folders_)) {
  tk::Interp& tcl = interp();
  if (prepare) prepare(tcl);
  // The screen's scale, for every layout size of the window from here on.
  read_layout_factor(tcl);
  store = std::make_shared<free_core::FreeConfigStore>(folders.root, folders.app_data_dir);
  lang = i18n::load_language(folders.config / "ui_settings.json");

  try {
    i18n::ensure_rtl_support(lang);
  } catch (const i18n::RTLProcessingError&) {
    // Persian or Arabic text cannot be prepared for display now, and unprepared it shows as loose
    // letters in the wrong order: the warning speaks English, which needs no preparation.
    show_localized_warning(
        *this,
        i18n::translate("Persian/Arabic text support could not be loaded. Please repair or reinstall Pinemoth Free.",
                        "en"),
        "en", "خطا");
    destroy();
    return;
  }

  ui_font = platform::interface_font_family(default_font);
  if (lang == "fa" && _register_private_font(folders.root / "assets" / private_font_file))
    ui_font = private_font_family;
  for (const char* font : named_fonts) {
    try {
      tcl.call({"font", "configure", font, "-family", ui_font});
    } catch (const tk::TclError&) {
    }
  }
  _set_windows_app_identity();

  // Titles are drawn by the window manager, which orders and shapes them itself: no display form.
  const std::string title = lang == "fa" ? std::string("\u200F") + "هوشمندسازی پاینموت"
                                         : i18n::translate("Pinemoth | هوشمندسازی انتخاب ریلز", lang,
                                                           i18n::ApplyBidi::no);
  tcl.call({"wm", "title", ".", title});
  tcl.call({"wm", "geometry", ".", px_geometry(*this, 1240, 800)});
  tcl.call({"wm", "minsize", ".", px(*this, 1020), px(*this, 680)});
  configure({"-background", "#ffffff"});

  // One step: its first failure leaves the remaining icon alone.
  try {
    const std::filesystem::path assets = folders.root / "assets";
    if (platform::takes_ico_icons() && std::filesystem::exists(assets / ico_icon_file))
      tcl.call({"wm", "iconbitmap", ".", "-default", (assets / ico_icon_file).string()});
    if (std::filesystem::exists(assets / png_icon_file)) {
      _icon = tk::Photo::from_file(tcl, (assets / png_icon_file).string());
      tcl.call({"wm", "iconphoto", ".", "-default", _icon});
    }
  } catch (const std::exception&) {
  }

  style = tk::Style(tcl);
  try {
    style.theme_use("clam");
  } catch (const tk::TclError&) {
  }
  _theme();

  db = std::make_shared<free_core::FreeDatabase>(folders.db_path);
  events = std::make_shared<PipelineEventQueue>();
  running = false;

  const common::Json browser = store->browser();
  const common::Json chrome_path = common::value_or_null(browser, "chrome_path");
  chrome_var = tk::StringVar(tcl, chrome_path.is_null() ? std::string() : common::text_form(chrome_path));
  status_var = tk::StringVar(tcl, tr("Ready"));

  container = create("ttk::frame", {"-style", "App.TFrame"});
  container.pack({"-fill", "both", "-expand", true});
  _build_shell();
  show_dashboard();

  // An error that no action of the window handles reaches the user too, in its own (English) text.
  tcl.on_background_error([this](const std::string& message) {
    if (!destroyed()) show_localized_warning(*this, message, lang, "خطا");
  });
  tcl.call({"wm", "protocol", ".", "WM_DELETE_WINDOW", tk::callback([this] { _close(); })});
  tcl.after(FIRST_PUMP_DELAY_MS, [this] { _drain_events(); });
}

FreeApp::~FreeApp() {
  // The reporter shows its warnings over this window, which is going.
  interp().on_background_error(nullptr);
}

void FreeApp::mainloop() { interp().main_loop(); }

std::string FreeApp::tr(const std::string& key) const { return i18n::translate(key, lang); }

// The window's operations, each handed to the part of the window that holds its code.
void FreeApp::_theme() { apply_theme(*this); }
void FreeApp::_build_shell() { shell_.build(); }
void FreeApp::show_dashboard() { dashboard_page_.show(); }
void FreeApp::start_pipeline() { pipeline_.start(); }
void FreeApp::stop_pipeline() { pipeline_.stop(); }
void FreeApp::_drain_events() { pipeline_.drain_events(); }
void FreeApp::show_accounts() { accounts_page_.show(); }
void FreeApp::show_results() { results_page_.show(); }
void FreeApp::show_settings() { settings_page_.show(); }
void FreeApp::show_pro() { pro_page_.show(); }
void FreeApp::show_guide() { guide_page_.show(); }

// An idle window is destroyed at once. During a run the user is asked first, and a refusal leaves
// both the window and the run as they were.
void FreeApp::_close() {
  if (!running) {
    destroy();
    return;
  }
  const std::string question =
      i18n::translate("Pipeline is active. Request stop and close?", lang, i18n::ApplyBidi::no);
  // A dialog that ends without an answer counts as a no.
  if (show_localized_dialog(*this, question, lang, "خروج", true).value_or(false)) {
    // The window goes at once; the run gets a few seconds to end as a stopped run (closing its run
    // record and its Chrome) before the process ends, whether the run has ended by then or not.
    interp().call({"wm", "withdraw", path()});
    pipeline_.stop_and_wait_for_end(CLOSE_WAIT_FOR_RUN);
    destroy();
  }
}

}  // namespace pinemoth::app
