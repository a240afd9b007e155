/*
 * Runs ChromeConnector against live Chromium instances and against a port where no browser
 * answers, checking the console lines it prints as well as the state it reports. A ConsoleCapture
 * is set up before connect(), because the banner is printed during that call. Tabs are counted and
 * compared from outside the connector, through helpers or a second DevToolsClient, so its own
 * account is not the only evidence.
 */
#include "chrome/chrome_connector.hpp"

#include <gtest/gtest.h>

#include "chrome/chrome_test_helpers.hpp"
#include "common/console.hpp"
#include "support/chromium_instance.hpp"
#include "support/eventually.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using common::ConsoleCapture;
using common::Json;
using test::ChromiumInstance;
using test::frame_line;

// The port stays a Json value, so a test can pass it as a number or as text.
Json config_for(const Json& port) { return Json{{"debug_port", port}}; }

std::vector<std::string> banner_for(const std::string& endpoint) {
  return {frame_line, "Connecting to Chrome", frame_line, "Endpoint: " + endpoint};
}

TEST(ChromeConnector, ChromeWithoutTabsGetsANewTab) {
  ChromiumInstance chromium;
  // The count is polled because a closed tab may linger for a moment; one still open at connect()
  // would break the "Existing pages: 0" line.
  test::close_every_chrome_tab(chromium.port());
  (void)test::eventually([&] { return test::chrome_tab_count(chromium.port()) == 0; }, 5s);

  ChromeConnector connector(config_for(chromium.port()));
  ConsoleCapture console;
  auto page = connector.connect();
  ASSERT_TRUE(page);
  auto expected = banner_for(chromium.endpoint());
  for (const char* line : {"Chrome CDP connected.", "Existing pages: 0", "Created new Chrome tab.",
                           "Active URL: about:blank", "Chrome connected successfully."})
    expected.push_back(line);
  EXPECT_EQ(console.lines(), expected);
  EXPECT_EQ(test::chrome_tab_count(chromium.port()), 1);
  EXPECT_EQ(connector.get_pages_count(), 1);
}

TEST(ChromeConnector, SeveralTabsTheFirstIsUsedAndNoneClosed) {
  ChromiumInstance chromium;
  {
    // Two tabs added to the one Chromium already has make 3. This client is stopped before the
    // connector attaches, and the tabs must outlive it.
    auto other = DevToolsClient::start();
    auto context = other->connect_over_cdp(chromium.endpoint())->contexts().at(0);
    context->new_page();
    context->new_page();
    other->stop();
  }
  ASSERT_EQ(test::chrome_tab_count(chromium.port()), 3);

  ChromeConnector connector(config_for(chromium.port()));
  ConsoleCapture console;
  auto page = connector.connect();
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[5], "Existing pages: 3");
  EXPECT_EQ(lines[6], "Using existing Chrome tab.");
  EXPECT_EQ(lines[8], "Chrome connected successfully.");
  auto listing = DevToolsClient::start()->connect_over_cdp(chromium.endpoint());
  // Page objects belong to their own client, so the tab is matched by its target id.
  EXPECT_EQ(page->target_id(), listing->contexts().at(0)->pages().at(0)->target_id());

  // Connecting again hands back the same tab, silently and without a new client.
  ConsoleCapture again;
  EXPECT_EQ(connector.connect(), page);
  EXPECT_TRUE(again.lines().empty());

  // Closing only detaches: the browser keeps its 3 tabs, while the connector drops its page and
  // refuses new ones.
  connector.close();
  EXPECT_EQ(test::chrome_tab_count(chromium.port()), 3);
  EXPECT_EQ(connector.get_page(), nullptr);
  EXPECT_FALSE(connector.is_connected());
  EXPECT_EQ(connector.get_pages_count(), 0);
  EXPECT_THROW(connector.new_page(), DevToolsError);
}

TEST(ChromeConnector, PortAsNumberOrTextAndAFailedAttachment) {
  const int port = test::free_port();
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(port);
  for (const Json& given : {Json(port), Json(std::to_string(port))}) {
    SCOPED_TRACE(given.dump());
    ChromeConnector connector(config_for(given));
    ConsoleCapture console;
    std::string raised;
    try {
      connector.connect();
    } catch (const DevToolsError& error) {
      raised = error.what();
    }
    // Also fails when connect() did not throw, since the text then stays empty.
    ASSERT_FALSE(raised.empty());
    auto expected = banner_for(endpoint);
    expected.push_back("Chrome connection failed: " + raised);
    EXPECT_EQ(console.lines(), expected);
    EXPECT_EQ(connector.get_page(), nullptr);
    EXPECT_FALSE(connector.is_connected());
  }
}

TEST(ChromeConnector, MissingPortAndCloseWithoutAttachment) {
  ChromeConnector connector(Json::object());
  ConsoleCapture console;
  EXPECT_THROW(connector.connect(), Json::out_of_range);
  EXPECT_NO_THROW(connector.close());
  EXPECT_NO_THROW(connector.close());
  // The missing key throws before the banner is printed, and neither close() prints anything.
  EXPECT_TRUE(console.lines().empty());
  EXPECT_FALSE(connector.is_connected());
}

}  // namespace
}  // namespace pinemoth::chrome
