#include <filesystem>
#include <memory>

#include "app/shell.hpp"

#include "app/button_fitting.hpp"
#include "app/free_app.hpp"
#include "app/theme.hpp"
#include "app/wrapped_text.hpp"
#include "app/shell_rules.hpp"
#include "app/layout_scale.hpp"
#include "i18n/language_file.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::app {
namespace {

constexpr const char* mark_file = "Pinemoth_Mark.png";
constexpr int SIDEBAR_WIDTH = 205;
constexpr int SIDEBAR_PADDING_X = 12;
// The border and padding that the theme draws around a label's text, both sides together.
constexpr int LABEL_FRAME = 4;
// Windows and macOS report the wheel as MouseWheel with a delta; X11 traditionally reports it as
// presses of buttons 4 and 5, so all three are bound.
const char* const wheel_sequences[] = {"<MouseWheel>", "<Button-4>", "<Button-5>"};

// Destroys each child on its own, so that one failing child leaves the others to go.
void destroy_children(const tk::Widget& parent) {
  for (const tk::Widget& child : parent.children()) {
    try {
      child.destroy();
    } catch (const tk::TclError&) {
    }
  }
}

}  // namespace

void Shell::build() {
  FreeApp& app = window_;
  tk::Interp& tcl = app.interp();
  const tk::Widget shell = app.container.create("ttk::frame", {"-style", "App.TFrame"});
  shell.pack({"-fill", "both", "-expand", true});

  const tk::Widget sidebar =
      shell.create("ttk::frame", {"-style", "Sidebar.TFrame", "-padding", px(app, SIDEBAR_PADDING_X, 18), "-width",
                                  px(app, SIDEBAR_WIDTH)});
  // The sidebar's width is fixed: a longer text (the German tagline, say) is broken into lines
  // rather than cut at the sidebar's edge.
  const auto sidebar_label = [&](const char* key) {
    return set_wrapped_text(sidebar.create("ttk::label", {"-style", "BrandSub.TLabel", "-anchor", "w"}),
                            i18n::translate(key, app.lang, i18n::ApplyBidi::no), app.lang,
                            px(app, SIDEBAR_WIDTH) - 2 * px(app, SIDEBAR_PADDING_X) - LABEL_FRAME);
  };
  sidebar.pack({"-side", "left", "-fill", "y"});
  tcl.call({"pack", "propagate", sidebar.path(), false});

  const tk::Widget brand_row = sidebar.create("ttk::frame", {"-style", "Sidebar.TFrame"});
  brand_row.pack({"-fill", "x", "-pady", px(app, 4, 0)});

  // The mark: the image reduced to about 36 pixels wide; left out when missing or broken.
  if (brand_.valid()) {
    try {
      brand_.delete_image();
    } catch (const tk::TclError&) {
    }
    brand_ = tk::Photo();
  }
  const std::filesystem::path mark = app.folders.root / "assets" / mark_file;
  std::error_code missing;
  if (std::filesystem::is_regular_file(mark, missing)) {
    try {
      brand_ = tk::Photo::from_file(tcl, mark.string());
      const int factor = mark_subsample_factor(brand_.width());
      if (factor > 1) {
        const tk::Photo reduced = brand_.subsample(factor);
        brand_.delete_image();
        brand_ = reduced;
      }
      brand_row.create("ttk::label", {"-image", brand_, "-style", "Brand.TLabel"})
          .pack({"-side", "left", "-padx", px(app, 0, 6), "-anchor", "center"});
    } catch (const tk::TclError&) {
      brand_ = tk::Photo();
    }
  }
  brand_row.create("ttk::label", {"-text", "Pinemoth", "-style", "Brand.TLabel", "-anchor", "w"})
      .pack({"-side", "left", "-fill", "x", "-expand", true});

  sidebar_label("SMART REELS WORKFLOW").pack({"-fill", "x", "-pady", px(app, 2, 22)});
  sidebar.create("ttk::separator", {"-orient", "horizontal"}).pack({"-fill", "x", "-pady", px(app, 0, 15)});

  app.nav_map = {
      {NAV_DASHBOARD, [&app] { app.show_dashboard(); }}, {NAV_INSTAGRAM, [&app] { app.show_accounts(); }},
      {NAV_RESULTS, [&app] { app.show_results(); }},     {NAV_SETTINGS, [&app] { app.show_settings(); }},
      {NAV_PRO, [&app] { app.show_pro(); }},             {NAV_GUIDE, [&app] { app.show_guide(); }},
  };
  nav_buttons_.clear();
  for (const auto& [label, page] : app.nav_map) {
    const std::string key = label;
    const std::function<void()> open = page;
    const bool locked = app.running && is_restricted_nav_label(key);
    const tk::Widget button =
        sidebar.create("ttk::button", {"-style", "Nav.TButton", "-command",
                                       tk::callback([this, open, key] { navigate(open, key); })});
    // The sidebar's width is fixed: a longer text is broken into lines rather than cut.
    keep_button_text_fitted(button, i18n::translate(key, app.lang, i18n::ApplyBidi::no), app.lang);
    if (locked) button.configure({"-state", "disabled"});
    button.pack({"-fill", "x", "-pady", px(app, 3)});
    nav_buttons_.push_back({button, key});
  }

  sidebar.create("ttk::frame", {"-style", "Sidebar.TFrame"}).pack({"-fill", "both", "-expand", true});
  sidebar_label("زبان برنامه").pack({"-fill", "x", "-pady", px(app, 8, 3)});

  app.language_display_to_code = language_display_to_code_map();
  app.lang_var = tk::StringVar(tcl, language_picker_text(app.lang));
  picker_ = sidebar.create(
      "ttk::combobox", {"-textvariable", app.lang_var, "-state", "readonly", "-width", 20, "-values",
                        tk::Value::list(language_picker_entries())});
  picker_.bind("<<ComboboxSelected>>", [this](const tk::Event&) {
    change_language();
    return tk::Propagation::proceed;
  });
  picker_.pack({"-fill", "x", "-pady", px(app, 0, 8)});

  sidebar_label("Pinemoth  •  Desktop").pack({"-fill", "x", "-pady", px(app, 14, 2)});

  const tk::Widget work = shell.create("ttk::frame", {"-style", "App.TFrame"});
  work.pack({"-side", "left", "-fill", "both", "-expand", true});
  const tk::Widget header = work.create("ttk::frame", {"-style", "Header.TFrame", "-padding", px(app, 20, 12)});
  header.pack({"-fill", "x"});
  header
      .create("ttk::label", {"-text", app.tr("از ایده تا ریلز منتخب"), "-background", "#0099ff", "-foreground", "#ffffff",
                             "-font", tk::Value({app.ui_font, 11, "bold"}), "-anchor", "e"})
      .pack({"-side", "right"});
  header
      .create("ttk::label", {"-text", app.tr("AUTOMATION  /  INSIGHTS  /  GROWTH"), "-background", "#0099ff",
                             "-foreground", "#eaf7ff", "-font", tk::Value({app.ui_font, 8, "bold"}), "-anchor", "w"})
      .pack({"-side", "left"});

  app.content = work.create("ttk::frame", {"-style", "App.TFrame", "-padding", px(app, 18)});
  app.content.pack({"-fill", "both", "-expand", true});
}

void Shell::navigate(const std::function<void()>& open, const std::string& label) {
  // Each button is restyled, not just the old and the new one, so no record of the current page is
  // needed. The style is separate from -state, so a locked button stays locked.
  for (const auto& [button, key] : nav_buttons_)
    button.configure({"-style", key == label ? "NavActive.TButton" : "Nav.TButton"});
  open();
}

void Shell::set_restricted_navigation(bool disabled) {
  for (const auto& [button, key] : nav_buttons_) {
    if (is_restricted_nav_label(key)) button.configure({"-state", disabled ? "disabled" : "normal"});
  }
}

// Only the children go; the content frame itself stays for the next page.
void Shell::clear() { destroy_children(window_.content); }

void Shell::change_language() {
  FreeApp& app = window_;
  const std::string code = language_for_picker_text(app.lang_var.get(), app.lang);
  if (code == app.lang) return;
  // A choice that cannot be stored changes nothing: the window stays in its language, the picker
  // shows that one again, and the error goes on to be reported.
  try {
    i18n::save_language(app.folders.config / "ui_settings.json", code);
  } catch (...) {
    app.lang_var.set(language_picker_text(app.lang));
    throw;
  }
  app.lang = code;
  destroy_children(app.container);
  apply_theme(app);
  build();
  navigate([&app] { app.show_dashboard(); }, NAV_DASHBOARD);
}

tk::Widget Shell::scrollable_page(int padding) {
  tk::Interp& tcl = window_.interp();
  const tk::Widget outer = window_.content.create("ttk::frame", {"-padding", px(window_, padding)});
  outer.pack({"-fill", "both", "-expand", true});
  const tk::Widget canvas =
      outer.create("canvas", {"-background", "#ffffff", "-highlightthickness", 0, "-borderwidth", 0});
  const tk::Widget scrollbar = outer.create(
      "ttk::scrollbar", {"-orient", "vertical", "-command", tk::Value({canvas.path(), "yview"})});
  const tk::Widget inner = canvas.create("ttk::frame", {"-style", "TFrame"});

  inner.bind("<Configure>", [canvas](const tk::Event&) {
    canvas.configure({"-scrollregion", canvas.call({"bbox", "all"})});
    return tk::Propagation::proceed;
  });
  const std::string item = canvas.call({"create", "window", 0, 0, "-window", inner.path(), "-anchor", "nw"}).str();
  canvas.bind("<Configure>", [canvas, item](const tk::Event& event) {
    canvas.call({"itemconfigure", item, "-width", event.width});
    return tk::Propagation::proceed;
  });
  canvas.configure({"-yscrollcommand", tk::Value({scrollbar.path(), "set"})});
  canvas.pack({"-side", "left", "-fill", "both", "-expand", true});
  scrollbar.pack({"-side", "right", "-fill", "y"});

  auto wheel_commands = std::make_shared<std::vector<std::string>>();
  for (const char* sequence : wheel_sequences) {
    wheel_commands->push_back(tcl.bind(
        "all", sequence,
        [this, canvas](const tk::Event& event) {
          if (!canvas.exists()) return tk::Propagation::proceed;
          wheel_scroll(canvas, event);
          return tk::Propagation::stop;
        },
        true));
  }
  const std::string outer_path = outer.path();
  outer.bind(
      "<Destroy>",
      [&tcl, outer_path, wheel_commands](const tk::Event& event) {
        if (event.widget == outer_path) {
          for (const char* sequence : wheel_sequences) tcl.unbind("all", sequence);
          for (const std::string& name : *wheel_commands) tcl.delete_command(name);
          wheel_commands->clear();
        }
        return tk::Propagation::proceed;
      },
      true);
  return inner;
}

void Shell::wheel_scroll(const tk::Widget& canvas, const tk::Event& event) {
  canvas.call({"yview", "scroll", wheel_scroll_units(event.button, event.delta), "units"});
}

void Shell::page_heading(const tk::Widget& parent, const std::string& title) {
  const std::string anchor = window_.rtl() ? "e" : "w";
  parent
      .create("ttk::label", {"-text", window_.tr(title), "-font", tk::Value({window_.ui_font, 18, "bold"}), "-style",
                             "PageTitle.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor, "-fill", "x", "-pady", px(window_, 0, 8)});
}

}  // namespace pinemoth::app
