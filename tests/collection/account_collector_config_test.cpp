// What the account collector reads of the account's settings without touching a page.
#include <gtest/gtest.h>

#include "chrome/chrome_session.hpp"
#include "collection/account_collector.hpp"
#include "common/console.hpp"

namespace pinemoth::collection {
namespace {

const FixedAgeConfigManager config_manager;

// The enabled value need not be a boolean: non-empty text such as "no", a non-empty array and any
// non-zero number count as on, while 0, empty text, null and an empty object count as off. A
// method without the key, or one that is no object, is off too.
TEST(AccountCollectorConfig, EnabledMethodsPassTheTruthTestInTheirOrder) {
  chrome::ChromeSession session(Json::object());
  AccountCollector collector(Json::parse(R"({"collection_methods": {
      "home_feed": {"enabled": "no"},
      "a": {"enabled": 1}, "b": {"enabled": 0}, "c": {"enabled": ""}, "d": {"enabled": null},
      "e": {}, "f": true, "g": {"enabled": [0]}, "h": {"enabled": {}}, "i": {"enabled": 0.5},
      "reels_feed": {"enabled": true, "max_reels": 3}}})"),
                             session, config_manager);
  // home_feed stands before a, so the order is that of the settings and not alphabetical.
  EXPECT_EQ(collector.get_enabled_methods(),
            (std::vector<std::string>{"home_feed", "a", "g", "i", "reels_feed"}));

  // The settings are read anew on each call. A missing key means no methods, but a key that holds
  // anything other than an object is an error.
  collector.collector_config = Json::object();
  EXPECT_TRUE(collector.get_enabled_methods().empty());
  for (const char* methods : {"null", "[]", "\"reels_feed\""}) {
    collector.collector_config = {{"collection_methods", Json::parse(methods)}};
    EXPECT_THROW(collector.get_enabled_methods(), std::invalid_argument) << methods;
  }
}

TEST(AccountCollectorConfig, ASessionWithoutAPageGivesNoRecordsAndNoError) {
  chrome::ChromeSession session(Json::object());
  AccountCollector collector(
      Json::parse(R"({"name": "anna", "collection_methods": {"reels_feed": {"enabled": true}}})"),
      session, config_manager);
  EXPECT_EQ(collector.get_status(), "UNKNOWN");

  common::ConsoleCapture console;
  EXPECT_EQ(collector.collect(), Json::array());

  const std::string frame(60, '=');
  // The whole output is compared, so nothing may be printed after the error.
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"", frame, "INITIALIZING ACCOUNT COLLECTOR",
                                                        frame, "Chrome session error:",
                                                        "Chrome page not available"}));
  EXPECT_EQ(collector.get_status(), "ERROR");
  ASSERT_TRUE(collector.get_error());
  EXPECT_FALSE(collector.interrupted);
  EXPECT_EQ(collector.parser, nullptr);
}

}  // namespace
}  // namespace pinemoth::collection
