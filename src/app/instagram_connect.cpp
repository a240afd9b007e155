/*
 * Brings up a dedicated Chrome and sends it to Instagram's home page. Each use reads the typed
 * path and the stored settings afresh and derives a working configuration from them. Two kept
 * objects carry the state between uses, the manager that starts Chrome and the session attached to
 * it, and each is replaced only when it no longer reports itself ready or connected.
 */
#include "app/instagram_connect.hpp"

#include <stdexcept>
#include <system_error>

#include "chrome/chrome_manager.hpp"
#include "chrome/chrome_session.hpp"
#include "common/lenient.hpp"
#include "common/web_origin.hpp"
#include "free_core/config_loader.hpp"
#include "platform/utf8_path.hpp"
#include "app/free_app.hpp"

namespace pinemoth::app {

std::optional<std::filesystem::path> connect_chrome_path(const std::string& typed) {
  const std::filesystem::path path = platform::utf8_path(common::trim_white_space(typed));
  if (path.empty()) return std::nullopt;
  // With an error code the check returns false for an unreadable path instead of throwing.
  std::error_code unreadable;
  if (!std::filesystem::is_regular_file(path, unreadable)) return std::nullopt;
  return path;
}

common::Json instagram_browser_config(common::Json browser, const std::filesystem::path& app_data_dir) {
  const common::Json stored = common::value_or_null(browser, "debug_port");
  std::int64_t port = free_core::DEFAULT_DEBUG_PORT;
  // Falsy values keep the default, so only a value that was really set must convert to a whole
  // number.
  if (common::is_truthy(stored)) {
    const std::optional<std::int64_t> whole = common::to_whole_number(stored);
    if (!whole) throw std::invalid_argument("debug_port is no whole number: " + common::text_form(stored));
    port = *whole;
  }
  browser["debug_port"] = port;
  const std::filesystem::path profile =
      std::filesystem::absolute(app_data_dir / "chrome_profile" / "Chrome_Free").lexically_normal();
  // weakly_canonical resolves links in the part of the path that exists, so the profile folder
  // need not have been created yet.
  browser["profile_path"] = std::filesystem::weakly_canonical(profile).string();
  return browser;
}

std::string instagram_home_address() { return common::instagram_origin() + "/"; }

InstagramConnect::~InstagramConnect() = default;

void InstagramConnect::connect() {
  FreeApp& app = window_;
  try {
    const std::optional<std::filesystem::path> chrome_path = connect_chrome_path(app.chrome_var.get());
    if (!chrome_path) return;
    const common::Json browser = instagram_browser_config(app.store->browser(), app.folders.app_data_dir);

    if (!chrome_manager_ || !chrome_manager_->is_cdp_ready()) {
      chrome_manager_ = std::make_shared<chrome::ChromeManager>(browser, chrome_path->string());
      if (!chrome_manager_->start_chrome()) return;
    }

    std::shared_ptr<chrome::Page> page;
    // Tested apart from the manager, because the attachment can drop while Chrome itself stays
    // ready.
    if (chrome_session_ && chrome_session_->is_connected()) {
      page = chrome_session_->get_page();
    } else {
      chrome_session_ = std::make_shared<chrome::ChromeSession>(browser);
      page = chrome_session_->connect();
    }
    if (page) page->goto_url(instagram_home_address(), "domcontentloaded", 60000);
  } catch (const std::exception&) {
  }
}

}  // namespace pinemoth::app
