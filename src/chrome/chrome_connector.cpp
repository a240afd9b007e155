#include "chrome/chrome_connector.hpp"

#include <string>

#include "common/console.hpp"
#include "common/ignoring_errors.hpp"
#include "common/lenient.hpp"

namespace pinemoth::chrome {

ChromeConnector::ChromeConnector(common::Json browser_config)
    : browser_config_(std::move(browser_config)) {}

std::shared_ptr<Page> ChromeConnector::connect() {
  if (browser_ && page_) return page_;
  // A port given as a number is written in decimal, one given as text is used as written.
  const std::string endpoint =
      "http://127.0.0.1:" + common::text_form(browser_config_.at("debug_port"));
  common::console_frame_line();
  common::console_line("Connecting to Chrome");
  common::console_frame_line();
  common::console_line("Endpoint:", endpoint);
  try {
    if (!client_) client_ = DevToolsClient::start();
    browser_ = client_->connect_over_cdp(endpoint);
    common::console_line("Chrome CDP connected.");
    const auto contexts = browser_->contexts();
    context_ = contexts.empty() ? browser_->new_context() : contexts.front();
    const auto pages = context_->pages();
    common::console_line("Existing pages:", static_cast<int64_t>(pages.size()));
    if (!pages.empty()) {
      page_ = pages.front();
      common::console_line("Using existing Chrome tab.");
    } else {
      page_ = context_->new_page();
      common::console_line("Created new Chrome tab.");
    }
    common::console_line("Active URL:", page_->url());
    common::console_line("Chrome connected successfully.");
    return page_;
  } catch (const std::exception& error) {
    common::console_line("Chrome connection failed:", error.what());
    // Clears whatever part was already opened, so that the next connect() does not build on half
    // an attachment.
    close();
    throw;
  }
}

bool tab_answers(const std::shared_ptr<Page>& page) {
  if (!page) return false;
  try {
    // The address itself is discarded; only whether reading it throws matters.
    page->url();
    return true;
  } catch (...) {
    return false;
  }
}

void ChromeConnector::close() {
  if (browser_) common::ignoring_errors([&] { browser_->close(); });
  if (client_) common::ignoring_errors([&] { client_->stop(); });
  browser_ = nullptr;
  context_ = nullptr;
  page_ = nullptr;
  client_ = nullptr;
}

std::shared_ptr<Page> ChromeConnector::new_page() {
  if (!context_) throw DevToolsError("Chrome is not connected");
  // The new tab replaces the working tab, so get_page() returns it from now on; a failure here
  // leaves the old one in place.
  page_ = context_->new_page();
  return page_;
}

int64_t ChromeConnector::get_pages_count() const {
  return context_ ? static_cast<int64_t>(context_->pages().size()) : 0;
}

}  // namespace pinemoth::chrome
