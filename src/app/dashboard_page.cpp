#include "app/dashboard_page.hpp"

#include <array>

#include "app/free_app.hpp"
#include "app/shell_rules.hpp"
#include "app/layout_scale.hpp"
#include "common/lenient.hpp"
#include "free_core/config_loader.hpp"
#include "free_core/free_database.hpp"

namespace pinemoth::app {
namespace {

// A text's position here is the stage number compared with the window's stage_index, so the order
// matters. The texts are keys for tr(), and rewording one changes what is looked up.
constexpr std::array<const char*, 4> stage_keys = {"۱. جمع\u200Cآوری", "۲. اعتبارسنجی", "۳. طبقه\u200Cبندی ساده",
                                                   "۴. نتایج نهایی"};

// Anything but an array or an object, null included, counts as 0.
std::size_t count_of(const common::Json& list) { return list.is_array() || list.is_object() ? list.size() : 0; }

}  // namespace

void DashboardPage::show() {
  FreeApp& app = window_;
  app.shell().clear();
  const std::string& ui_font = app.ui_font;
  const auto tr = [&app](const std::string& key) { return app.tr(key); };
  const bool right_to_left = app.rtl();
  const std::string anchor = right_to_left ? "e" : "w";
  const std::string side = right_to_left ? "right" : "left";

  const tk::Widget page = app.content.create("ttk::frame", {"-padding", px(app, 14)});
  page.pack({"-fill", "both", "-expand", true});
  page.create("ttk::label", {"-text", tr("داشبورد"), "-font", tk::Value({ui_font, 22, "bold"}), "-style",
                             "PageTitle.TLabel", "-anchor", anchor})
      .pack({"-anchor", anchor});

  const common::Json accounts = app.store->collectors();
  const std::string chrome(common::trim_white_space(app.chrome_var.get()));
  const tk::Widget counters = page.create("ttk::frame");
  counters.pack({"-fill", "x", "-pady", px(app, 12)});
  const common::Json reels = app.db->get_reels();
  const common::Json results_rows = app.db->get_results();
  const std::array<std::pair<const char*, std::size_t>, 3> boxes = {{
      {"حساب\u200Cهای اینستاگرام", count_of(accounts)},
      {"ریلزهای جمع\u200Cآوری\u200Cشده", count_of(reels)},
      {"نتایج نهایی", count_of(results_rows)},
  }};
  for (std::size_t column = 0; column < boxes.size(); ++column) {
    const tk::Widget box = counters.create("ttk::labelframe", {"-text", tr(boxes[column].first), "-padding", px(app, 20)});
    box.grid({"-row", 0, "-column", static_cast<int>(column), "-padx", px(app, 8), "-sticky", "nsew"});
    box.create("ttk::label", {"-text", std::to_string(boxes[column].second), "-font",
                              tk::Value({ui_font, 20, "bold"})})
        .pack();
  }

  const tk::Widget flow = page.create("ttk::frame", {"-padding", 0});
  flow.pack({"-fill", "x", "-pady", px(app, 8, 0)});
  const tk::Widget line = flow.create("ttk::frame");
  line.pack({"-fill", "x", "-anchor", anchor, "-pady", px(app, 10, 0)});
  const int reached = app.stage_index.value_or(-1);
  for (std::size_t i = 0; i < stage_keys.size(); ++i) {
    line.create("ttk::label", {"-text", tr(stage_keys[i]), "-foreground", stage_colour(static_cast<int>(i), reached),
                               "-background", "#ffffff", "-font", tk::Value({ui_font, 10, "bold"}), "-anchor",
                               anchor})
        .pack({"-side", side, "-padx", px(app, 2)});
    if (i + 1 < stage_keys.size()) {
      line.create("ttk::label", {"-text", "-------", "-foreground", "#000000", "-background", "#ffffff", "-font",
                                 tk::Value({ui_font, 9})})
          .pack({"-side", side, "-padx", px(app, 3)});
    }
  }

  page.create("ttk::separator", {"-orient", "horizontal"}).pack({"-fill", "x", "-pady", px(app, 10, 4)});
  const tk::Widget controls = page.create("ttk::frame");
  controls.pack({"-fill", "x", "-pady", px(app, 8, 12)});
  app.start_btn = controls.create("ttk::button", {"-text", tr("▶  شروع فرایند رایگان"), "-command",
                                                  tk::callback([&app] { app.start_pipeline(); }), "-style",
                                                  "Primary.TButton", "-state", app.running ? "disabled" : "normal"});
  app.start_btn->pack({"-side", "left", "-padx", px(app, 0, 8)});
  controls.create("ttk::button", {"-text", tr("مشاهده نتایج"), "-command", tk::callback([&app] { app.show_results(); })})
      .pack({"-side", "left", "-padx", px(app, 8)});

  const bool configured = !chrome.empty();
  page.create("ttk::label", {"-text", tr(configured ? "Chrome تنظیم شده" : "مسیر Chrome تنظیم نشده"), "-foreground",
                             configured ? "#0033cc" : "#000000", "-anchor", anchor})
      .pack({"-anchor", anchor, "-pady", px(app, 2, 8)});
  page.create("ttk::label", {"-textvariable", app.status_var, "-wraplength", px(app, 850), "-anchor", anchor, "-justify",
                             right_to_left ? "right" : "left"})
      .pack({"-anchor", anchor, "-pady", px(app, 8)});
  app.log.reset();
}

}  // namespace pinemoth::app
