// At the window's default size every navigation and button text is drawn whole, in every interface
// language: each line of a button's text is no wider than the room that its button leaves for text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/free_app.hpp"
#include "app/shell_rules.hpp"
#include "i18n/languages.hpp"
#include "support/environment.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

using test::find_widgets;

// The room for text inside a themed button: its width less its style's border and padding.
long long text_room(const tk::Widget& button) {
  tk::Interp& tk = button.interp();
  const std::string style = button.cget("-style").empty() ? "TButton" : button.cget("-style");
  const std::vector<tk::Value> padding = tk.call({"ttk::style", "lookup", style, "-padding"}).items();
  const long long left = padding.empty() ? 0 : padding[0].to_int();
  const long long right = padding.size() > 2 ? padding[2].to_int() : left;
  const long long border = tk.call({"ttk::style", "lookup", style, "-borderwidth"}).to_int();
  return button.winfo("width") - left - right - 2 * border;
}

long long widest_line(const tk::Widget& button) {
  tk::Interp& tk = button.interp();
  const std::string style = button.cget("-style").empty() ? "TButton" : button.cget("-style");
  const tk::Value font = tk.call({"ttk::style", "lookup", style, "-font"});
  long long widest = 0;
  std::istringstream lines(button.cget("-text"));
  for (std::string line; std::getline(lines, line);)
    widest = std::max(widest, tk.call({"font", "measure", font, "-displayof", button.path(), line}).to_int());
  return widest;
}

TEST(TextFitting, EveryButtonTextFitsItsButtonAtTheDefaultSizeInEveryLanguage) {
  PINEMOTH_SKIP_UNDER_WINE("under Wine a broken button text measures a few pixels wider than the room it was broken for");
  for (const std::string_view code : i18n::LANGUAGES) {
    const std::string lang(code);
    pinemoth::test::TempDir temp;
    FreeApp app(test::folders_for_language(temp.path(), lang));
    ASSERT_EQ(app.lang, lang);
    const std::pair<const char*, std::function<void()>> pages[] = {
        {"dashboard", [&] { app.show_dashboard(); }}, {"accounts", [&] { app.show_accounts(); }},
        {"results", [&] { app.show_results(); }},     {"settings", [&] { app.show_settings(); }},
        {"pro", [&] { app.show_pro(); }},             {"guide", [&] { app.show_guide(); }},
    };
    // The navigation marks lead the first line: at its right end in a right-to-left text.
    app.interp().update();
    for (const NavigationButton& nav : app.shell().navigation_buttons()) {
      const std::string mark = nav.label.substr(0, nav.label.find(' '));
      const std::string shown = nav.button.cget("-text");
      const std::string first_line = shown.substr(0, shown.find('\n'));
      const bool leads = first_line.rfind(mark, 0) == 0;
      const bool ends = first_line.size() >= mark.size() &&
                        first_line.compare(first_line.size() - mark.size(), mark.size(), mark) == 0;
      // A translation in Latin letters ("Instagram") keeps its mark in front in every language.
      EXPECT_TRUE((lang == "fa" || lang == "ar") ? leads || ends : leads) << lang << " " << shown;
    }
    for (const auto& [page, show] : pages) {
      show();
      app.interp().update();
      ASSERT_EQ(app.winfo("width"), 1240);
      for (const tk::Widget& button : find_widgets(app, "TButton")) {
        if (button.winfo("viewable") == 0) continue;
        EXPECT_LE(widest_line(button), text_room(button))
            << lang << ", " << page << " page: \"" << button.cget("-text") << "\" in " << button.winfo("width")
            << " px";
      }
    }
    // The sidebar's own texts (tagline, language caption, footer) stay inside its fixed width.
    for (const tk::Widget& label : find_widgets(app, "TLabel")) {
      if (label.cget("-style") != "BrandSub.TLabel" || label.winfo("viewable") == 0) continue;
      EXPECT_LE(label.winfo("reqwidth"), label.winfo("width")) << lang << ": \"" << label.cget("-text") << "\"";
    }
  }
}

}  // namespace
}  // namespace pinemoth::app
