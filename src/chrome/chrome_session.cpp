#include "chrome/chrome_session.hpp"

#include <chrono>
#include <string>
#include <thread>

#include "common/console.hpp"
#include "common/ignoring_errors.hpp"

namespace pinemoth::chrome {

ChromeSession::ChromeSession(common::Json browser_config)
    : browser_config_(std::move(browser_config)) {}

std::shared_ptr<Page> ChromeSession::connect() {
  if (page_) {
    if (tab_answers(page_)) return page_;
    close();  // the tab or the connection is gone: attach anew
  }
  // Kept outside the loop because the exception is gone after its catch block, and the final error
  // quotes the last message.
  std::string last_error;
  for (int attempt = 1; attempt <= MAX_CONNECT_RETRY; ++attempt) {
    common::console_empty_line();
    common::console_line("Chrome connection attempt:", attempt);
    try {
      connector_ = std::make_unique<ChromeConnector>(browser_config_);
      page_ = connector_->connect();
      common::console_line("Chrome session ready.");
      return page_;
    } catch (const std::exception& error) {
      last_error = error.what();
      common::console_empty_line();
      common::console_line("Chrome connection failed.");
      common::console_line(last_error);
      close();
      // No pause follows the last attempt, as its failure is reported at once.
      if (attempt < MAX_CONNECT_RETRY) {
        common::console_empty_line();
        common::console_line("Retrying Chrome connection...");
        std::this_thread::sleep_for(std::chrono::seconds(RETRY_DELAY));
      }
    }
  }
  throw ChromeConnectionError("Chrome connection failed after " +
                              std::to_string(MAX_CONNECT_RETRY) + " attempts: " + last_error);
}

void ChromeSession::close() {
  if (connector_) common::ignoring_errors([&] { connector_->close(); });
  connector_ = nullptr;
  page_ = nullptr;
}

}  // namespace pinemoth::chrome
