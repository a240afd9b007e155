#pragma once
// The main window: the Tk root window and the owner of the state that the shell and the pages
// share. Each part of the window has its own class (shell.hpp, pipeline_control.hpp and one per
// page); the window's own operations hand over to them, and the window offers each of them to
// whoever drives a page.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/accounts_page.hpp"
#include "app/app_free.hpp"
#include "app/dashboard_page.hpp"
#include "app/guide_page.hpp"
#include "app/instagram_connect.hpp"
#include "app/pipeline_control.hpp"
#include "app/pipeline_events.hpp"
#include "app/pro_page.hpp"
#include "app/results_page.hpp"
#include "app/settings_page.hpp"
#include "app/shell.hpp"
#include "common/json.hpp"
#include "i18n/languages.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::free_core {
class FreeConfigStore;
class FreeDatabase;
}  // namespace pinemoth::free_core

namespace pinemoth::app {

class FreeResultsView;  // the results screen (app/results_view.hpp)

// The Tk interpreter comes first, so that it exists before the root window is named.
struct TkInterpreterHolder {
  std::unique_ptr<tk::Interp> tk_interp = std::make_unique<tk::Interp>();
};

class FreeApp : private TkInterpreterHolder, public tk::Widget {
 public:
  // The folders default to the program's own (app_folders()); tests pass their own, and may arm
  // timers on the interpreter (say, to answer a dialog of the constructor) through `prepare`,
  // which runs before anything else.
  explicit FreeApp(AppFolders folders = app_folders(), const std::function<void(tk::Interp&)>& prepare = nullptr);
  ~FreeApp();
  FreeApp(const FreeApp&) = delete;
  FreeApp& operator=(const FreeApp&) = delete;

  // The window has been destroyed (closed, or construction ended after a failed right-to-left check).
  bool destroyed() const { return !exists(); }
  // The Tk event loop, until the window is destroyed.
  void mainloop();

  // ---- state set by the constructor ----
  AppFolders folders;  // ROOT, APP_DATA_DIR, CONFIG and DB_PATH of this window
  std::shared_ptr<free_core::FreeConfigStore> store;
  std::string lang;
  std::string ui_font;  // empty while unset: dialogs then use "Segoe UI"
  tk::Style style;
  std::shared_ptr<free_core::FreeDatabase> db;
  std::shared_ptr<PipelineEventQueue> events;
  bool running = false;
  tk::StringVar chrome_var;
  tk::StringVar status_var;
  tk::Widget container;

  // ---- state of the shell ----
  std::vector<std::pair<std::string, std::function<void()>>> nav_map;  // label key -> page operation
  std::map<std::string, std::string> language_display_to_code;
  tk::StringVar lang_var;
  tk::Widget content;

  // ---- state that the pipeline control and the dashboard share ----
  std::optional<int> stage_index;  // absent until the pump first sets it
  std::optional<tk::Widget> start_btn;
  std::optional<tk::Widget> log;  // no page makes one: logging shows nothing

  // ---- widgets of the pages that the window names ----
  tk::Widget add_account_btn;
  tk::Widget account_tree;
  tk::StringVar age_var;
  std::shared_ptr<FreeResultsView> results;

  // ---- pages and the run ----
  void show_dashboard();
  void start_pipeline();
  void stop_pipeline();
  void show_accounts();
  void show_results();
  void show_settings();
  void show_pro();
  void show_guide();

  // The parts of the window, with what each offers.
  Shell& shell() { return shell_; }
  PipelineControl& pipeline() { return pipeline_; }
  DashboardPage& dashboard_page() { return dashboard_page_; }
  AccountsPage& accounts_page() { return accounts_page_; }
  InstagramConnect& instagram_connect() { return instagram_connect_; }
  SettingsPage& settings_page() { return settings_page_; }
  ResultsPage& results_page() { return results_page_; }
  ProPage& pro_page() { return pro_page_; }
  GuidePage& guide_page() { return guide_page_; }

  bool rtl() const { return i18n::is_right_to_left(lang); }
  // The catalog text of `key` in the window's language, prepared for display.
  std::string tr(const std::string& key) const;

  static constexpr int FIRST_PUMP_DELAY_MS = 150;
  static constexpr int PUMP_INTERVAL_MS = 160;
  // How long a close during a run waits for the run to end.
  static constexpr std::chrono::seconds CLOSE_WAIT_FOR_RUN{5};

 private:
  void _theme();
  void _build_shell();
  void _drain_events();
  void _close();

  tk::Photo _icon;  // not valid() when no PNG icon loaded

  Shell shell_{*this};
  PipelineControl pipeline_{*this};
  DashboardPage dashboard_page_{*this};
  AccountsPage accounts_page_{*this};
  InstagramConnect instagram_connect_{*this};
  SettingsPage settings_page_{*this};
  ResultsPage results_page_{*this};
  ProPage pro_page_{*this};
  GuidePage guide_page_{*this};
};

// Makes the private font usable by this process; false when the file is missing or refused.
bool _register_private_font(const std::filesystem::path& font_path);
// Gives the process its taskbar identity where the platform has one; never fails.
void _set_windows_app_identity();

}  // namespace pinemoth::app
