#pragma once
// The one Chrome connection that the account collectors of a run share: attaches through a fresh
// ChromeConnector for each attempt, a fixed number of attempts with a pause between them.
#include <memory>
#include <stdexcept>

#include "chrome/chrome_connector.hpp"
#include "chrome/chrome_ops.hpp"
#include "common/json.hpp"

namespace pinemoth::chrome {

// Every attempt of a connect() failed; the text ends with the last attempt's error.
class ChromeConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ChromeSession : public ChromeSessionOps {
 public:
  static constexpr int MAX_CONNECT_RETRY = 2;  // attempts in all
  static constexpr int RETRY_DELAY = 5;        // seconds after a failed attempt that is not the last

  explicit ChromeSession(common::Json browser_config);

  // The working tab: the kept one while it still answers, else a new attachment.
  std::shared_ptr<Page> connect() override;
  bool is_connected() const { return tab_answers(page_); }
  std::shared_ptr<Page> get_page() const override { return page_; }
  // Detaches; Chrome and its tabs keep running. Never raises.
  void close() override;
  // Forces a fresh attachment at the next connect().
  void reset() { close(); }

 private:
  common::Json browser_config_;
  std::unique_ptr<ChromeConnector> connector_;
  std::shared_ptr<Page> page_;
};

}  // namespace pinemoth::chrome
