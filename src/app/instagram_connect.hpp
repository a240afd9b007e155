#pragma once
// The rules of opening the dedicated Chrome on Instagram for logging in, apart from the Chrome
// control itself: which path counts, and the browser settings the action works with.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace pinemoth::chrome {
class ChromeManager;
class ChromeSession;
}  // namespace pinemoth::chrome

namespace pinemoth::app {

class FreeApp;

// The Chrome path as typed, without surrounding white space, when it names an existing regular
// file; none otherwise (the action then does nothing).
std::optional<std::filesystem::path> connect_chrome_path(const std::string& typed);

// A working copy of the stored browser settings for the action (nothing of it is saved): the
// debugging port as an integer, 9522 for a missing, null, empty or zero one; and the profile
// folder chrome_profile/Chrome_Free of the per-user data folder as an absolute, resolved path,
// whatever the stored one says, so that a later run with the default settings finds the same
// profile logged in. A port that is no whole number throws std::invalid_argument.
common::Json instagram_browser_config(common::Json browser, const std::filesystem::path& app_data_dir);

// Instagram's home page, where the user logs in.
std::string instagram_home_address();

// The accounts page's connect action: starts (or reuses) the dedicated Chrome with the Free profile
// and opens Instagram's home page in it, for the user to log in. The Chrome and the attachment to it
// outlive the page and are reused by every later use.
class InstagramConnect {
 public:
  explicit InstagramConnect(FreeApp& window) : window_(window) {}
  ~InstagramConnect();
  InstagramConnect(const InstagramConnect&) = delete;
  InstagramConnect& operator=(const InstagramConnect&) = delete;

  // Silent by design: the user sees only the Chrome window; a failure leaves things as they are.
  void connect();

  // The Chrome and the attachment of the last use; null before the first.
  const std::shared_ptr<chrome::ChromeManager>& chrome_manager() const { return chrome_manager_; }
  const std::shared_ptr<chrome::ChromeSession>& chrome_session() const { return chrome_session_; }

 private:
  FreeApp& window_;
  std::shared_ptr<chrome::ChromeManager> chrome_manager_;
  std::shared_ptr<chrome::ChromeSession> chrome_session_;
};

}  // namespace pinemoth::app
