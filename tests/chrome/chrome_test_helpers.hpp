#pragma once
// Helpers of the chrome tests. Tabs are handled around the client under test, through Chrome's
// own HTTP list of targets.
#include <chrono>
#include <functional>
#include <string>

#include "chrome/devtools_client.hpp"
#include "chrome/local_http.hpp"
#include "common/json_form.hpp"
#include "support/eventually.hpp"

namespace pinemoth::test {

// The frame line of the console banners.
inline const std::string frame_line(60, '=');

inline common::Json chrome_targets(int port) {
  return common::parse_json_text(
      chrome::http_get("127.0.0.1", port, "/json/list", std::chrono::seconds(5)).body);
}

inline int chrome_tab_count(int port) {
  int count = 0;
  for (const auto& target : chrome_targets(port))
    if (target.value("type", "") == "page") ++count;
  return count;
}

inline void close_chrome_tab(int port, const std::string& target_id) {
  chrome::http_get("127.0.0.1", port, "/json/close/" + target_id, std::chrono::seconds(5));
}

inline void close_every_chrome_tab(int port) {
  for (const auto& target : chrome_targets(port))
    if (target.value("type", "") == "page") close_chrome_tab(port, target.value("id", ""));
}

// Makes calls on the page, inside each of which the client hands over what has arrived, until
// `done` holds; false when `limit` passes first.
inline bool calls_until(chrome::Page& page, const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return eventually([&] {
    if (done()) return true;
    page.evaluate("() => 1");
    return done();
  }, limit);
}

}  // namespace pinemoth::test
