#pragma once
// Drives the Instagram tab of one account collection: opens the Reels feed or the home page,
// then scrolls it and waits for Instagram's page to fetch more data until a stop rule ends the
// loop. It reads no response itself: the GraphQL listener feeds the parser, and the loop only
// asks the reel counter and the stop callback it is given.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "chrome/devtools_client.hpp"
#include "common/json.hpp"

namespace pinemoth::collection {

using common::Json;

// Page scripts, run with Page::evaluate or Page::wait_for_function; each is put together on first use.
const std::string& ready_state_script();
const std::string& readiness_condition_script();
// Height of the first "article" (rounded up), else the window's inner height.
const std::string& reel_height_script();
// (amount) => scrolls the scroll container, or the window when there is none, and tells how.
const std::string& scroll_script();
const std::string& container_test_script();

extern const char* const PAGE_NOT_OPENED_MESSAGE;
extern const char* const PAGE_NOT_LOADED_MESSAGE;
extern const char* const PAGE_STILL_LOADING_MESSAGE;

// A failure to open a page; `cause()` holds the navigation's or the wait's own error.
class NavigationError : public std::runtime_error {
 public:
  NavigationError(const std::string& message, std::exception_ptr cause)
      : std::runtime_error(message), cause_(std::move(cause)) {}
  std::exception_ptr cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

// How long the navigator waits; tests shorten them, the system keeps these values.
struct NavigatorTimings {
  double graphql_wait = 8;  // seconds after each scroll: the first value of the field of that name
  int navigation_timeout_ms = 120000;
  int readiness_timeout_ms = 30000;
  std::chrono::milliseconds settle_pause{2000};
};

class ReelsNavigator {
 public:
  explicit ReelsNavigator(std::shared_ptr<chrome::Page> page, NavigatorTimings timings = {});

  // The stop signal, read anew; any failure to read it counts as no stop.
  static bool _stop_requested();

  void open_reels_feed(const Json& username);
  void open_home_feed();
  // Tolerant navigation with a readiness wait (`goto` is a keyword in C++). A tab that shows the
  // address already is not navigated, unless it loaded its document before the tab's response
  // handlers were subscribed.
  void goto_url(const std::string& url);
  bool find_reels_container();
  int64_t get_reel_height();
  int64_t calculate_scroll_amount(std::optional<int64_t> reels_per_request = std::nullopt);
  // Scroll errors are printed and passed over, except the loss of the tab or of the connection,
  // which leaves (after its "Scroll error:" line).
  void scroll_down();
  // False when the loop ended on a stop request, true otherwise. `max_reels` is compared as it
  // is given; a value that is no number is an error.
  bool collect_until_stop(const std::function<int64_t()>& reel_counter, const Json& max_reels = 300,
                          const std::function<bool()>& stop_callback = nullptr);

  std::shared_ptr<chrome::Page> page;
  int64_t default_reels_per_request = 8;
  double graphql_wait;
  bool interrupted = false;
  NavigatorTimings timings;

 private:
  // Sleeps `graphql_wait` seconds in quarter-second slices, polling the stop signal before each.
  void wait_for_graphql_data();
};

}  // namespace pinemoth::collection
