/*
 * Runs one account's collection over a borrowed Chrome page and returns the reel records as one
 * list. collect() connects, subscribes the listener once, then takes the enabled methods in turn.
 * No records pass through the navigator: it drives the page while the listener feeds responses to
 * the parser, which the collector reads for both the stop test and the result. Each method starts
 * by emptying that shared parser, so its records must be taken out before the next one begins.
 */
#include "collection/account_collector.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/console.hpp"
#include "common/lenient.hpp"

namespace pinemoth::collection {
namespace {

// How many of a method's records are kept. The limit comes from a settings file unconverted:
// only a whole number (or a boolean, read as 0 or 1) can cut a list.
std::size_t records_to_keep(const Json& max_reels, std::size_t available) {
  if (!max_reels.is_boolean() && !max_reels.is_number_integer()) {
    throw std::invalid_argument("max_reels is no whole number: " + common::text_form(max_reels));
  }
  // A whole number beyond the signed range saturates instead of coming back negative.
  const int64_t limit = common::to_whole_number(max_reels).value_or(0);
  // The sign is tested before the cast, because -5 would become a huge size and keep everything.
  // With 120 records available, -5 keeps none, 50 keeps 50 and 300 keeps 120.
  return limit <= 0 ? 0 : std::min(available, static_cast<std::size_t>(limit));
}

int64_t stale_window(const Json& collector_config) {
  // 30 stands in only for a missing key; a null written in the settings goes on to the conversion
  // as it is.
  const Json value = collector_config.contains("max_stale_after_window")
                         ? collector_config["max_stale_after_window"]
                         : Json(30);
  const auto window = common::to_whole_number(value);
  if (!window) {
    throw std::invalid_argument("max_stale_after_window is no whole number: " +
                                common::text_form(value));
  }
  return *window;
}

}  // namespace

AccountCollector::AccountCollector(Json collector_config, chrome::ChromeSessionOps& chrome_session,
                                   const ConfigManager& config_manager)
    : collector_config(std::move(collector_config)),
      config_manager(config_manager),
      session(chrome_session) {}

bool AccountCollector::initialize() {
  common::console_banner("INITIALIZING ACCOUNT COLLECTOR");
  try {
    page = session.get_page();
    if (!page) throw std::runtime_error("Chrome page not available");
    status = "CONNECTED";
  } catch (const std::exception& caught) {
    // Kept as a pointer to the caught exception, so get_error() can hand on its type as well as
    // its text; the caller of initialize() sees only false.
    error = std::current_exception();
    common::console_line("Chrome session error:");
    common::console_line(caught.what());
    status = "ERROR";
    return false;
  }
  // From here on the try block is over: a failure reaches the caller instead of becoming "ERROR"
  // and false.
  const int64_t max_age_hours = config_manager.get_validation_max_reel_age_hours();
  parser = std::make_shared<GraphQLParser>(max_age_hours);
  // Language, country and method stay null here; reset_parser() fills in the method as each one
  // starts.
  parser->set_context(common::value_or_null(collector_config, "name"),
                      common::value_or_null(collector_config, "category"));
  listener = std::make_shared<GraphQLListener>(page, parser);
  navigator = std::make_shared<ReelsNavigator>(page, navigator_timings);
  return true;
}

// Empties the held records only. The scanned shortcodes and the stale run are reset by
// set_collection_limits(), and without that second call a reel seen by the former method would be
// skipped in this one.
void AccountCollector::reset_parser(const Json& method) {
  parser->clear();
  parser->current_collection_method = method;
}

void AccountCollector::start_listener() {
  if (!listener->is_running) listener->start();
}

// Returns a reference, so the empty mapping has to be static to outlive the call. Otherwise the
// reference points into collector_config, which must not be replaced while it is in use.
const Json& AccountCollector::collection_methods() const {
  static const Json none = Json::object();
  if (!collector_config.contains("collection_methods")) return none;
  const Json& methods = collector_config["collection_methods"];
  if (!methods.is_object()) {
    throw std::invalid_argument("collection_methods is no mapping: " + common::text_form(methods));
  }
  return methods;
}

std::vector<std::string> AccountCollector::get_enabled_methods() const {
  std::vector<std::string> enabled;
  for (const auto& [name, method] : collection_methods().items()) {
    // An entry that is no mapping is passed over here, whereas collect_method() throws for one
    // that is truthy.
    if (method.is_object() && common::is_truthy(common::value_or_null(method, "enabled"))) {
      enabled.push_back(name);
    }
  }
  return enabled;
}

// Needs the parser, navigator and page that initialize() builds, and a started listener, without
// which the parser receives nothing.
Json AccountCollector::collect_method(const std::string& method_name) {
  const Json& methods = collection_methods();
  const Json method = methods.contains(method_name) ? methods[method_name] : Json::object();
  if (!common::is_truthy(method)) {
    common::console_empty_line();
    common::console_line("Method not configured:", method_name);
    return Json::array();
  }
  if (!method.is_object()) {
    throw std::invalid_argument("collection method " + method_name + " is no mapping");
  }
  if (!common::is_truthy(common::value_or_null(method, "enabled"))) {
    common::console_empty_line();
    common::console_line("Method disabled:", method_name);
    return Json::array();
  }

  // Chosen by presence of the key, not by its value, and passed on unconverted.
  Json max_reels = 300;
  // The method's own limit wins over the account's: 50 here and 200 there gives 50, and neither
  // gives 300.
  if (method.contains("max_reels")) {
    max_reels = method["max_reels"];
  } else if (collector_config.contains("max_reels")) {
    max_reels = collector_config["max_reels"];
  }

  common::console_empty_line();
  common::console_frame_line();
  common::console_line("START COLLECTION METHOD:", method_name);
  common::console_line("MAX REELS:", max_reels);
  common::console_frame_line();
  // The parser is prepared before the feed opens because the listener is already subscribed: reels
  // arriving with the page load must count towards this method's limits and carry its name.
  reset_parser(method_name);
  parser->set_collection_limits(max_reels, stale_window(collector_config));

  if (method_name != "reels_feed" && method_name != "home_feed") {
    common::console_empty_line();
    common::console_line("Unknown collection method:", method_name);
    return Json::array();
  }
  try {
    if (method_name == "reels_feed") {
      navigator->open_reels_feed(common::value_or_null(collector_config, "instagram_username"));
    } else {
      navigator->open_home_feed();
    }
    common::console_empty_line();
    common::console_line("Active URL:", page->url());

    // Both callbacks ask the parser anew at each call, so they see reels the listener has added
    // since the last one.
    const bool finished = navigator->collect_until_stop([this] { return parser->count(); }, max_reels,
                                                        [this] { return parser->should_stop_collection(); });
    interrupted = !finished;
  } catch (const std::exception& failure) {
    // Whatever failed, a tab or browser that is gone is the cause: the reels read before it stay.
    const std::string lost = page->lost_reason();
    // The tab is still there, so the failure has another cause and goes on with its own type.
    if (lost.empty()) throw;
    std::string message = failure.what();
    // The reason is added only if the text lacks it: "load failed" with the reason "tab closed"
    // becomes "load failed (tab closed)".
    if (message.find(lost) == std::string::npos) message += " (" + lost + ")";
    throw CollectionLostError(message, method_records(method_name, max_reels));
  }

  Json kept = method_records(method_name, max_reels);
  common::console_empty_line();
  common::console_line("METHOD FINISHED:", method_name);
  common::console_line("REELS:", kept.size());
  return kept;
}

// The cut is needed because one body can overshoot the target: with a limit of 300, 297 records
// held and 12 more in the next body make 309, of which the first 300 are kept.
Json AccountCollector::method_records(const std::string& method_name, const Json& max_reels) const {
  const Json records = parser->get_reels();
  Json kept = Json::array();
  const std::size_t keep = records_to_keep(max_reels, records.size());
  for (std::size_t i = 0; i < keep; ++i) {
    Json record = records[i];
    record["collection_method"] = method_name;
    kept.push_back(std::move(record));
  }
  return kept;
}

Json AccountCollector::collect() {
  if (!initialize()) return Json::array();
  common::console_line("Chrome connected.");
  start_listener();
  const std::vector<std::string> methods = get_enabled_methods();
  common::console_banner("ENABLED COLLECTION METHODS");
  if (methods.empty()) {
    common::console_line("No enabled collection methods.");
    return Json::array();
  }
  for (const auto& name : methods) common::console_line("-", name);
  common::console_frame_line();

  // Lists are joined without comparing shortcodes, so a reel met by two methods appears twice,
  // once under each name.
  Json result = Json::array();
  for (const auto& name : methods) {
    Json records;
    try {
      records = collect_method(name);
    } catch (const CollectionLostError& lost) {
      for (const auto& record : lost.records()) result.push_back(record);
      // Thrown anew because the caught error holds only the lost method's records, while result
      // also has those of the methods before it.
      throw CollectionLostError(lost.what(), std::move(result));
    }
    for (auto& record : records) result.push_back(std::move(record));
    // Tested after the records are appended, so what the interrupted method had read is still
    // returned.
    if (interrupted) {
      common::console_line("Account collection stopped before all methods completed.");
      break;
    }
  }
  common::console_banner("ALL ENABLED COLLECTION METHODS FINISHED");
  common::console_empty_line();
  common::console_line("METHODS EXECUTED:", methods.size());
  common::console_line("TOTAL REELS:", result.size());
  return result;
}

// Drops this collector's references only: a subscribed listener, and the parser it holds, live on
// with the page. initialize() must run again before another method is collected.
void AccountCollector::close() {
  page = nullptr;
  listener = nullptr;
  navigator = nullptr;
  parser = nullptr;
}

}  // namespace pinemoth::collection
