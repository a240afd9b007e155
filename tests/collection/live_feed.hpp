#pragma once
// What the collection tests over a real page share: the stand-in for Instagram's web origin with
// the system pointed at it, a headless Chromium of the test's own, one attached tab, and short
// waits for the navigator.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chrome/devtools_client.hpp"
#include "collection/reels_navigator.hpp"
#include "common/console.hpp"
#include "common/web_origin.hpp"
#include "common/cancellation.hpp"
#include "support/chromium_instance.hpp"
#include "support/instagram_standin.hpp"

namespace pinemoth::collection {

using test::InstagramStandin;
using test::standin_body;
using test::standin_media;

// Waits of a few hundred milliseconds instead of seconds; the loop's logic stays the same.
inline NavigatorTimings quick_timings() {
  NavigatorTimings timings;
  timings.graphql_wait = 0.6;
  timings.navigation_timeout_ms = 5000;
  timings.readiness_timeout_ms = 5000;
  timings.settle_pause = std::chrono::milliseconds(100);
  return timings;
}

class LiveFeed {
 public:
  explicit LiveFeed(InstagramStandin::Options options = {}) : standin(std::move(options)) {
    common::clear_stop();
    common::set_instagram_origin(standin.origin());
    client = chrome::DevToolsClient::start();
    browser = client->connect_over_cdp(chromium.endpoint());
    const auto context = browser->contexts().at(0);
    const auto pages = context->pages();
    page = pages.empty() ? context->new_page() : pages.front();
  }
  ~LiveFeed() {
    common::clear_stop();
    client->stop();
  }

  std::string address(const std::string& path) const { return standin.origin() + path; }

  InstagramStandin standin;
  test::ChromiumInstance chromium;
  std::shared_ptr<chrome::DevToolsClient> client;
  std::shared_ptr<chrome::Browser> browser;
  std::shared_ptr<chrome::Page> page;
};

// The values of the console lines that begin with `label` and a blank, in order.
inline std::vector<std::string> values_after(const std::vector<std::string>& lines,
                                             const std::string& label) {
  std::vector<std::string> values;
  for (const auto& line : lines) {
    if (line.rfind(label + " ", 0) == 0) values.push_back(line.substr(label.size() + 1));
  }
  return values;
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace pinemoth::collection
