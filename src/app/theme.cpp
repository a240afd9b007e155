#include <string>
#include <vector>

#include "app/theme.hpp"

#include "app/free_app.hpp"
#include "app/layout_scale.hpp"

namespace pinemoth::app {
namespace {

tk::Value font_of(const std::string& family, int size, bool bold = false) {
  if (bold) return tk::Value({family, size, "bold"});
  return tk::Value({family, size});
}

// Right-to-left defaults for widgets made afterwards, in this order.
constexpr std::pair<const char*, const char*> rtl_options[] = {
    {"*Label.anchor", "e"},        {"*Label.justify", "right"},  {"*Entry.justify", "right"},
    {"*TEntry.justify", "right"},  {"*Text.justify", "right"},   {"*TCombobox.justify", "right"},
    {"*TButton.anchor", "e"},      {"*TCheckbutton.anchor", "e"},
};

// What Tk's themed widgets put into the option database when they load, at widget-default
// priority: the look of a combobox's drop-down list and the pointer shapes of entries and size grips.
void add_themed_widget_defaults(tk::Interp& tcl) {
  // Tk answers "x11", "win32" or "aqua"; some of the defaults below apply to only one or two of
  // them.
  const std::string windowing = tcl.eval({"tk", "windowingsystem"});
  const auto add = [&tcl](const char* pattern, const tk::Value& value) {
    // widgetDefault is the lowest priority of the option database, so an entry from the user's own
    // resources still wins over these.
    tcl.call({"option", "add", pattern, value, "widgetDefault"});
  };
  add("*TCombobox*Listbox.font", "TkTextFont");
  add("*TCombobox*Listbox.relief", "flat");
  add("*TCombobox*Listbox.highlightThickness", 0);
  if (windowing == "x11") add("*TCombobox*Listbox.background", "white");
  if (windowing == "aqua") add("*TCombobox*Listbox.borderWidth", 0);
  // The pointer's name differs by platform, so ttk::cursor is asked for it at run time.
  add("*TEntry.cursor", tcl.call({"ttk::cursor", "text"}));
  if (windowing != "aqua") add("*TSizegrip.cursor", tcl.call({"ttk::cursor", "seresize"}));
}

// Tk cannot withdraw single entries, so the database is cleared (Tk then reads the user's own
// resources again) and the themed widgets' defaults are put back: the window's widgets come up as
// after a start in a left-to-right language. The program adds no other entries.
void withdraw_rtl_options(tk::Interp& tcl) {
  // Must come first: clearing after the defaults were added would remove them as well.
  tcl.call({"option", "clear"});
  add_themed_widget_defaults(tcl);
}

}  // namespace

void apply_theme(FreeApp& window) {
  tk::Style& style = window.style;
  const std::string& ui_font = window.ui_font;
  const bool right_to_left = window.rtl();
  const tk::Value base_font = font_of(ui_font, 10);
  const std::string label_anchor = right_to_left ? "e" : "w";
  const std::string button_anchor = right_to_left ? "e" : "center";
  const std::string nav_anchor = right_to_left ? "e" : "w";
  // The lines of a button text that had to be broken line up as the text does.
  const std::string button_justify = right_to_left ? "right" : "center";
  const std::string nav_justify = right_to_left ? "right" : "left";
  const auto font = [&ui_font](int size, bool bold = false) { return font_of(ui_font, size, bold); };
  // Paddings, row heights and widths are given at 96 DPI; fonts grow with the screen's scale by themselves.
  const auto pair = [&window](int horizontal, int vertical) { return px(window, horizontal, vertical); };
  const auto scaled = [&window](int pixels) { return px(window, pixels); };

  window.configure({"-bg", "#ffffff"});
  style.configure(".", {"-font", base_font, "-background", "#ffffff", "-foreground", "#17324d"});

  style.configure("App.TFrame", {"-background", "#ffffff"});
  style.configure("TFrame", {"-background", "#ffffff"});
  style.configure("Sidebar.TFrame", {"-background", "#0099ff"});
  style.configure("Header.TFrame", {"-background", "#0099ff"});
  style.configure("ProHero.TFrame", {"-background", "#eaf5ff"});
  style.configure("TLabel",
                  {"-background", "#ffffff", "-foreground", "#17324d", "-font", font(10), "-anchor", label_anchor});

  if (right_to_left) {
    for (const auto& [pattern, value] : rtl_options) window.interp().call({"option", "add", pattern, value});
  } else {
    withdraw_rtl_options(window.interp());
  }

  style.configure("Muted.TLabel", {"-background", "#ffffff", "-foreground", "#61778e", "-font", font(10)});
  style.configure("Brand.TLabel", {"-background", "#0099ff", "-foreground", "#ffffff", "-font", font(18, true)});
  style.configure("BrandSub.TLabel", {"-background", "#0099ff", "-foreground", "#eaf7ff", "-font", font(9)});
  style.configure("PageTitle.TLabel", {"-background", "#ffffff", "-foreground", "#123d60", "-font", font(22, true)});
  style.configure("ProHeroTitle.TLabel", {"-background", "#eaf5ff", "-foreground", "#006fb8"});
  style.configure("ProHeroText.TLabel", {"-background", "#eaf5ff", "-foreground", "#29445d"});

  style.configure("TLabelframe", {"-background", "#ffffff", "-bordercolor", "#c8e4f8", "-relief", "solid",
                                  "-borderwidth", 2, "-padding", scaled(8)});
  style.configure("TLabelframe.Label", {"-background", "#ffffff", "-foreground", "#000000", "-font", font(10, true)});

  style.configure("TButton", {"-background", "#ffffff", "-foreground", "#000000", "-bordercolor", "#0099ff",
                              "-padding", pair(14, 9), "-focusthickness", 0, "-relief", "raised", "-borderwidth", 1,
                              "-font", font(10), "-anchor", button_anchor, "-justify", button_justify});
  style.map("TButton", "-background", {"active", "#e4f4ff", "disabled", "#eef4f8"});
  style.map("TButton", "-foreground", {"disabled", "#9aa8ba", "active", "#000000", "!disabled", "#000000"});
  style.map("TButton", "-relief", {"pressed", "sunken", "!pressed", "raised"});

  style.configure("Primary.TButton", {"-background", "#0099ff", "-foreground", "#000000", "-bordercolor", "#0099ff",
                                      "-padding", pair(16, 10), "-font", font(10, true), "-relief", "raised",
                                      "-borderwidth", 1, "-anchor", button_anchor, "-justify", button_justify});
  style.map("Primary.TButton", "-background", {"active", "#0085df", "disabled", "#b7dff8"});
  style.map("Primary.TButton", "-foreground", {"disabled", "#777777", "active", "#000000", "!disabled", "#000000"});
  style.map("Primary.TButton", "-relief", {"pressed", "sunken", "!pressed", "raised"});

  const tk::Options nav_settings = {"-background", "#0099ff", "-foreground", "#ffffff", "-anchor", nav_anchor,
                                    "-padding", pair(14, 12), "-borderwidth", 1, "-bordercolor", "#ffffff",
                                    "-relief", "solid", "-font", font(10, true), "-justify", nav_justify};
  // Tk 8.6 looks a state up in the nearest style that maps the option at all, so a navigation style's
  // own maps carry the locked look of "TButton" ("#9aa8ba" on "#eef4f8") ahead of their other entries.
  const auto map_nav_rest = [&style](const std::string& name) {
    style.map(name, "-foreground", {"disabled", "#9aa8ba", "active", "#ffffff", "!disabled", "#ffffff"});
    style.map(name, "-bordercolor", {"!disabled", "#ffffff"});
    style.map(name, "-relief", {"pressed", "solid", "!pressed", "solid"});
  };
  style.configure("Nav.TButton", nav_settings);
  style.map("Nav.TButton", "-background", {"disabled", "#eef4f8", "active", "#0085df", "pressed", "#0074c7"});
  map_nav_rest("Nav.TButton");
  tk::Options active_settings = nav_settings;
  active_settings[1] = "#0077dd";
  style.configure("NavActive.TButton", active_settings);
  style.map("NavActive.TButton", "-background", {"disabled", "#eef4f8", "active", "#0077dd", "pressed", "#0077dd"});
  map_nav_rest("NavActive.TButton");

  style.configure("Guide.TButton", {"-background", "#eaf7ff", "-foreground", "#000000", "-padding", pair(13, 10),
                                    "-relief", "raised", "-borderwidth", 1, "-bordercolor", "#c8e4f8"});

  style.configure("TEntry", {"-fieldbackground", "#ffffff", "-foreground", "#17324d", "-insertcolor", "#17324d",
                             "-bordercolor", "#0099ff", "-lightcolor", "#80caff", "-darkcolor", "#c8e4f8",
                             "-padding", scaled(9), "-relief", "solid", "-borderwidth", 1});
  style.map("TEntry", "-fieldbackground", {"disabled", "#f4f8fb"});
  style.map("TEntry", "-foreground", {"disabled", "#61778e"});
  style.configure("TCombobox", {"-fieldbackground", "#ffffff", "-background", "#eaf7ff", "-foreground", "#17324d",
                                "-arrowcolor", "#0099ff", "-bordercolor", "#0099ff", "-padding", scaled(8), "-relief",
                                "solid"});
  style.map("TCombobox", "-fieldbackground", {"readonly", "#ffffff"});
  style.map("TCombobox", "-foreground", {"readonly", "#17324d"});

  style.configure("TCheckbutton", {"-background", "#ffffff", "-foreground", "#17324d", "-indicatorcolor", "#ffffff",
                                   "-font", font(10), "-padding", scaled(4), "-anchor", label_anchor});
  style.map("TCheckbutton", "-background", {"active", "#ffffff"});
  style.map("TCheckbutton", "-indicatorcolor", {"selected", "#0099ff"});
  style.configure("TRadiobutton", {"-background", "#ffffff", "-foreground", "#17324d", "-font", font(10),
                                   "-padding", scaled(3), "-anchor", label_anchor});
  style.configure("TSeparator", {"-background", "#c8e4f8"});
  style.configure("TScrollbar", {"-background", "#d8efff", "-troughcolor", "#ffffff", "-bordercolor", "#ffffff",
                                 "-arrowcolor", "#61778e", "-width", scaled(16)});
  style.configure("TProgressbar", {"-background", "#0099ff", "-troughcolor", "#e8f5ff", "-bordercolor", "#c8e4f8",
                                   "-lightcolor", "#0099ff", "-darkcolor", "#0099ff"});

  const struct {
    const char* name;
    const char* background;
    const char* foreground;
    int size;
    bool bold;
  } compare_styles[] = {
      {"CompareHead.TLabel", "#edf2f7", "#26384a", 10, true},
      {"CompareFreeHead.TLabel", "#e9edf2", "#435466", 10, true},
      {"CompareProHead.TLabel", "#007fcf", "#ffffff", 10, true},
      {"CompareFeature.TLabel", "#f7f9fc", "#17324d", 9, true},
      {"CompareFree.TLabel", "#f3f5f7", "#526273", 9, false},
      {"CompareProValue.TLabel", "#eef9f1", "#168044", 9, true},
  };
  for (const auto& s : compare_styles)
    style.configure(s.name, {"-background", s.background, "-foreground", s.foreground, "-font", font(s.size, s.bold)});

  style.configure("Treeview", {"-background", "#ffffff", "-fieldbackground", "#ffffff", "-foreground", "#17324d",
                               "-bordercolor", "#c8e4f8", "-rowheight", scaled(34), "-font", font(10)});
  style.configure("Treeview.Heading",
                  {"-background", "#e8f5ff", "-foreground", "#006fb8", "-relief", "raised", "-font", font(9, true)});
  style.map("Treeview", "-background", {"selected", "#d5efff"});
  style.map("Treeview", "-foreground", {"selected", "#103b78"});
}

}  // namespace pinemoth::app
