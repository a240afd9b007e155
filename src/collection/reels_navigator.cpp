#include "collection/reels_navigator.hpp"

#include <algorithm>
#include <thread>

#include "common/console.hpp"
#include "common/lenient.hpp"
#include "common/web_origin.hpp"
#include "common/cancellation.hpp"

namespace pinemoth::collection {
namespace {

// The first element in document order whose vertical overflow scrolls and that holds more than
// 300 pixels beyond its visible height; null when there is none. Looked up on every call, since
// Instagram's page replaces its elements as it goes.
constexpr const char* find_container_expression =
    "Array.from(document.querySelectorAll('*')).find((element) => {"
    " const overflowY = getComputedStyle(element).overflowY;"
    " return (overflowY === 'auto' || overflowY === 'scroll')"
    " && element.scrollHeight - element.clientHeight > 300; }) || null";

std::string without_trailing_slashes(std::string address) {
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

// The unchanged-pass limit: Instagram may need longer to deliver a first reel than a next one.
int64_t unchanged_pass_limit(int64_t count) { return count == 0 ? 6 : 3; }

bool at_least(int64_t count, const Json& limit) {
  if (limit.is_boolean()) return count >= (limit.get<bool>() ? 1 : 0);
  // Before the signed test, which unsigned values pass too: one beyond the signed range must
  // not come back negative.
  if (limit.is_number_unsigned()) return count >= 0 && static_cast<uint64_t>(count) >= limit.get<uint64_t>();
  if (limit.is_number_integer()) return count >= limit.get<int64_t>();
  if (limit.is_number_float()) return static_cast<double>(count) >= limit.get<double>();
  throw std::invalid_argument("max_reels is no number: " + common::text_form(limit));
}

}  // namespace

const std::string& ready_state_script() {
  static const std::string script = "() => document.readyState";
  return script;
}

const std::string& readiness_condition_script() {
  static const std::string script = "() => document.readyState !== 'loading'";
  return script;
}

const std::string& reel_height_script() {
  static const std::string script =
      "() => { const article = document.querySelector('article');"
      " return article ? Math.ceil(article.getBoundingClientRect().height) : window.innerHeight; }";
  return script;
}

const std::string& scroll_script() {
  static const std::string script =
      std::string("(amount) => { const container = ") + find_container_expression + ";"
      " if (container) { container.scrollTop += amount;"
      " return {method: 'container', scrollTop: container.scrollTop, height: container.scrollHeight}; }"
      " window.scrollBy(0, amount);"
      " return {method: 'window', scrollTop: window.scrollY}; }";
  return script;
}

const std::string& container_test_script() {
  static const std::string script = std::string("() => (") + find_container_expression + ") !== null";
  return script;
}

const char* const PAGE_NOT_OPENED_MESSAGE =
    "Instagram Reels page could not be opened; Chrome will remain available for retry.";
const char* const PAGE_NOT_LOADED_MESSAGE =
    "Instagram Reels page did not finish loading within 120 seconds.";
const char* const PAGE_STILL_LOADING_MESSAGE =
    "Instagram page is still loading; collection was not started.";

ReelsNavigator::ReelsNavigator(std::shared_ptr<chrome::Page> page, NavigatorTimings timings)
    : page(std::move(page)), graphql_wait(timings.graphql_wait), timings(timings) {}

bool ReelsNavigator::_stop_requested() {
  try {
    return common::stop_requested();
  } catch (...) {
    return false;
  }
}

void ReelsNavigator::open_reels_feed(const Json& username) {
  common::console_banner("Opening Collector Account");
  if (!common::is_truthy(username)) {
    throw std::invalid_argument("Instagram username is empty");
  }
  goto_url(common::instagram_origin() + "/reels/");
}

void ReelsNavigator::open_home_feed() {
  common::console_banner("Opening Instagram Home Feed");
  goto_url(common::instagram_origin() + "/");
}

void ReelsNavigator::goto_url(const std::string& url) {
  const std::string current = page->url();
  common::console_line("Current URL:", current);
  common::console_line("Target URL:", url);

  const std::string target = without_trailing_slashes(url);
  // A tab that already shows the page but loaded it before the listener was there (a Chrome left
  // open by an earlier run or window) is loaded again: what the page received then is lost to this
  // run, and its scroll position and paging would carry on from where that left off.
  if (without_trailing_slashes(current) != target || page->document_predates_handlers()) {
    try {
      page->goto_url(url, "domcontentloaded", timings.navigation_timeout_ms);
    } catch (...) {
      // A slow network may still have brought the page far enough: look before giving up.
      const std::exception_ptr navigation_error = std::current_exception();
      std::string address;
      Json ready_state;
      try {
        address = page->url();
        ready_state = page->evaluate(ready_state_script());
      } catch (...) {
        throw NavigationError(PAGE_NOT_OPENED_MESSAGE, navigation_error);
      }
      if (without_trailing_slashes(address) != target || ready_state == "loading") {
        throw NavigationError(PAGE_NOT_LOADED_MESSAGE, navigation_error);
      }
      common::console_line(
          "Navigation timeout reported after document became interactive; continuing.");
    }
  }

  try {
    page->wait_for_function(readiness_condition_script(), timings.readiness_timeout_ms);
  } catch (...) {
    throw NavigationError(PAGE_STILL_LOADING_MESSAGE, std::current_exception());
  }
  std::this_thread::sleep_for(timings.settle_pause);
  common::console_empty_line();
  common::console_line("Opened:");
  common::console_line(page->url());
}

bool ReelsNavigator::find_reels_container() {
  try {
    return common::is_truthy(page->evaluate(container_test_script()));
  } catch (...) {
    return false;
  }
}

int64_t ReelsNavigator::get_reel_height() {
  try {
    if (const auto height = common::to_whole_number(page->evaluate(reel_height_script()))) {
      return *height;
    }
  } catch (...) {
  }
  return 800;
}

int64_t ReelsNavigator::calculate_scroll_amount(std::optional<int64_t> reels_per_request) {
  const int64_t reels = reels_per_request.value_or(default_reels_per_request);
  const int64_t height = get_reel_height();
  const int64_t amount = height * reels;
  common::console_line("Reel height:", height);
  common::console_line("Scroll amount:", amount);
  return amount;
}

void ReelsNavigator::scroll_down() {
  const int64_t amount = calculate_scroll_amount();
  try {
    const Json result = page->evaluate(scroll_script(), amount);
    common::console_line("Scroll result:", result);
  } catch (const std::exception& error) {
    common::console_line("Scroll error:", error.what());
    // A browser or tab that is gone is no passing scroll error: the loop cannot go on.
    if (!page->lost_reason().empty()) throw;
  }
}

void ReelsNavigator::wait_for_graphql_data() {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(
                                      std::chrono::duration<double>(graphql_wait));
  const clock::duration slice = std::chrono::milliseconds(250);
  while (clock::now() < end) {
    if (_stop_requested()) {
      interrupted = true;
      common::console_line("Collection interrupted while waiting for Instagram data.");
      return;
    }
    const auto left = end - clock::now();
    std::this_thread::sleep_for(std::max(clock::duration::zero(), std::min(slice, left)));
  }
}

bool ReelsNavigator::collect_until_stop(const std::function<int64_t()>& reel_counter,
                                        const Json& max_reels,
                                        const std::function<bool()>& stop_callback) {
  common::console_banner("START REELS COLLECTION");
  int64_t unchanged_passes = 0;
  int64_t previous_count = reel_counter();
  int64_t scroll_number = 0;

  while (true) {
    if (_stop_requested()) {
      interrupted = true;
      common::console_line("Collection interrupted by stop request.");
      break;
    }
    const int64_t current_count = reel_counter();
    if (stop_callback && stop_callback()) {
      common::console_line("Collection boundary reached:", "configured stop");
      break;
    }
    if (at_least(current_count, max_reels)) {
      common::console_line("Maximum reels reached:", current_count);
      break;
    }
    common::console_line("SCROLL:", ++scroll_number);
    scroll_down();

    // Responses that arrive now are handed over only inside the next scroll's page calls.
    wait_for_graphql_data();
    if (interrupted) break;

    const int64_t new_count = reel_counter();
    common::console_line("Current reels:", new_count);
    if (new_count == previous_count) {
      common::console_line("No new reels:", ++unchanged_passes);
    } else {
      previous_count = new_count;
      unchanged_passes = 0;
    }
    if (unchanged_passes >= unchanged_pass_limit(new_count)) {
      common::console_line("Stopping collection after no new Reels:", unchanged_passes);
      break;
    }
  }

  common::console_empty_line();
  common::console_line("Collection finished");
  common::console_line("Total reels:", reel_counter());
  return !interrupted;
}

}  // namespace pinemoth::collection
