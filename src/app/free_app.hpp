#pragma once
// The main window: the Tk root window, the owner of the state that the shell and the pages share.
//
// Which branch defines which operation (each in a .cpp of its own part of the window):
//   shell-core    free_app.cpp       constructor, _close, _register_private_font, _set_windows_app_identity
//                 theme.cpp          _theme
//                 shell.cpp          _build_shell, _navigate, _set_restricted_navigation, _clear,
//                                    _change_lang, _scrollable_page, _page_heading
//                 pipeline_control.cpp  start_pipeline, stop_pipeline, _drain_events, _log
//                 dashboard_page.cpp show_dashboard
//   shell-pages   accounts_page.cpp  show_accounts, _refresh_accounts, _add_account, _edit_account,
//                                    _remove_account (AccountDialog in account_dialog.hpp)
//                 instagram_connect.cpp  _connect_instagram
//                 settings_page.cpp  show_settings, _browse_chrome, _save_settings
//                 pro_page.cpp       show_pro
//   shell-results results_page.cpp   show_results, show_guide, _open_external_link
//                                    (FreeResultsView in results_view.hpp)
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_free.hpp"
#include "app/pipeline_events.hpp"
#include "common/json.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::free_core {
class FreeConfigStore;
class FreeDatabase;
}  // namespace pinemoth::free_core
namespace pinemoth::chrome {
class ChromeManager;
class ChromeSession;
}  // namespace pinemoth::chrome

namespace pinemoth::app {

class FreeResultsView;  // the results screen (app/results_view.hpp)

// The Tk interpreter comes first, so that it exists before the root window is named.
struct TkInterpreterHolder {
  std::unique_ptr<tk::Interp> tk_interp = std::make_unique<tk::Interp>();
};

class FreeApp : private TkInterpreterHolder, public tk::Widget {
 public:
  // The folders default to the ones fixed when the program loaded; tests pass their own, and may
  // arm timers on the interpreter (say, to answer a dialog of the constructor) through `prepare`,
  // which runs before anything else.
  explicit FreeApp(AppFolders folders = AppFolders{ROOT, LOCAL_APPDATA, APP_DATA_DIR, CONFIG, DB_PATH},
                   const std::function<void(tk::Interp&)>& prepare = nullptr);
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
  tk::Photo _icon;      // not valid() when no PNG icon loaded
  tk::Style style;
  std::shared_ptr<free_core::FreeDatabase> db;
  std::shared_ptr<PipelineEventQueue> events;
  bool running = false;
  tk::StringVar chrome_var;
  tk::StringVar status_var;
  tk::Widget container;

  // ---- state of the shell ----
  std::vector<std::pair<std::string, std::function<void()>>> nav_map;  // label key -> page operation
  std::vector<std::pair<tk::Widget, std::string>> _nav_buttons;         // button, untranslated label
  std::map<std::string, std::string> language_display_to_code;
  tk::StringVar lang_var;
  tk::Photo _brand;  // not valid() when there is no mark image
  tk::Widget content;

  // ---- state of pipeline control and the dashboard ----
  std::optional<int> stage_index;     // absent until the pump first sets it
  std::optional<tk::Widget> start_btn;
  std::optional<tk::Widget> log;      // no page makes one: _log shows nothing

  // ---- state of the accounts page and the connect action ----
  tk::Widget add_account_btn;
  tk::Widget account_tree;
  std::shared_ptr<chrome::ChromeManager> _instagram_chrome_manager;
  std::shared_ptr<chrome::ChromeSession> _instagram_chrome_session;

  // ---- state of the settings and results pages ----
  tk::StringVar age_var;
  std::shared_ptr<FreeResultsView> results;

  // ---- operations (see the list above for where each is defined) ----
  void _theme();
  void _build_shell();
  void _navigate(const std::function<void()>& callback, const std::string& label);
  void _set_restricted_navigation(bool disabled);
  void _clear();
  void _change_lang();
  void show_dashboard();
  void _log(const common::Json& msg);
  void start_pipeline();
  void stop_pipeline();
  void _drain_events();
  tk::Widget _scrollable_page(int padding = 12);
  void _page_heading(const tk::Widget& parent, const std::string& title);
  void show_accounts();
  void _refresh_accounts();
  void _add_account();
  void _connect_instagram();
  void _edit_account();
  void _remove_account();
  void show_results();
  void show_settings();
  void _browse_chrome();
  void _save_settings();
  void _open_external_link(const std::string& url);
  void show_pro();
  void show_guide();
  void _close();

  bool rtl() const { return lang == "fa" || lang == "ar"; }
  // The catalog text of `key` in the window's language, prepared for display.
  std::string tr(const std::string& key) const;

  static constexpr int FIRST_PUMP_DELAY_MS = 150;
  static constexpr int PUMP_INTERVAL_MS = 160;

 private:
  void _wheel_scroll(const tk::Widget& canvas, const tk::Event& event);
};

// Makes the private font usable by this process; false when the file is missing or refused.
bool _register_private_font(const std::filesystem::path& font_path);
// Gives the process its taskbar identity where the platform has one; never fails.
void _set_windows_app_identity();

}  // namespace pinemoth::app
