#pragma once
// Attaches one DevTools client instance to the dedicated Chrome and provides the working tab:
// the first tab of the first context, or a new one only when there is none. It never closes a
// tab and never starts or ends Chrome; close() only detaches.
#include <memory>

#include "chrome/devtools_client.hpp"
#include "common/json.hpp"

namespace pinemoth::chrome {

// Whether the tab's address can still be read: the test of a live attachment.
bool tab_answers(const std::shared_ptr<Page>& page);

class ChromeConnector {
 public:
  // `browser_config`: the browser settings; only "debug_port" is read, at connect().
  explicit ChromeConnector(common::Json browser_config);

  // The working tab. An attached connector returns it again at once. A missing "debug_port"
  // reaches the caller as it is; any failure of the attachment is printed, detaches the
  // connector and is raised again unchanged.
  std::shared_ptr<Page> connect();
  std::shared_ptr<Page> get_page() const { return page_; }
  bool is_connected() const { return tab_answers(page_); }
  // Detaches; Chrome and its tabs keep running. Never raises.
  void close();

  std::shared_ptr<Page> new_page();
  int64_t get_pages_count() const;

 private:
  common::Json browser_config_;
  std::shared_ptr<DevToolsClient> client_;
  std::shared_ptr<Browser> browser_;
  std::shared_ptr<BrowserContext> context_;
  std::shared_ptr<Page> page_;
};

}  // namespace pinemoth::chrome
