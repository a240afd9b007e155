// The client's handling of what Chrome tells about a tab on its own: a tab that crashes or goes
// away, and responses that have arrived but not yet finished loading. A fake peer plays the tab,
// so that each event comes at a known moment.
#include <gtest/gtest.h>

#include <chrono>

#include "chrome/devtools_client.hpp"
#include "chrome/fake_tab.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using test::FakeDevToolsServer;
using test::FakeTab;
using Clock = std::chrono::steady_clock;

std::shared_ptr<Page> first_tab(FakeDevToolsServer& server, std::shared_ptr<DevToolsClient>& client) {
  client = DevToolsClient::start(20s);
  return client->connect_over_cdp(server.endpoint())->contexts().at(0)->pages().at(0);
}

TEST(DevToolsTabEvents, ACrashedOrDetachedTabFailsItsPendingCallAndEveryLaterOne) {
  struct Case {
    const char* name;
    std::string event;
    const char* reason;
  } cases[] = {
      {"detached", FakeTab::browser_event("Target.detachedFromTarget", {{"sessionId", FakeTab::session}}),
       "closed or detached"},
      {"crashed", FakeTab::event("Inspector.targetCrashed", Json::object()), "renderer crashed"},
      {"crashed, told by the browser",
       FakeTab::browser_event("Target.targetCrashed",
                              {{"targetId", FakeTab::target}, {"status", "crashed"}, {"errorCode", 139}}),
       "renderer crashed"},
      {"destroyed", FakeTab::browser_event("Target.targetDestroyed", {{"targetId", FakeTab::target}}), "closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTab tab;
    // The function never returns: the tab goes away instead.
    tab.before = [&c](const Json& command, std::vector<std::string>& out) {
      if (command["method"] != "Runtime.callFunctionOn") return false;
      out.push_back(c.event);
      return true;
    };
    FakeDevToolsServer server(tab.script());
    std::shared_ptr<DevToolsClient> client;
    auto page = first_tab(server, client);
    EXPECT_EQ(page->lost_reason(), "");

    const auto started = Clock::now();
    try {
      page->evaluate("() => new Promise(() => {})");
      ADD_FAILURE() << "no error";
    } catch (const DevToolsConnectionLostError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    EXPECT_LT(Clock::now() - started, 5s) << "the pending call waited for its limit";

    const int sent = tab.calls("Runtime.evaluate") + tab.calls("Target.attachToTarget");
    const auto later = Clock::now();
    EXPECT_THROW(page->evaluate("() => 1"), DevToolsConnectionLostError);
    EXPECT_THROW(page->wait_for_function("() => true", 10000), DevToolsConnectionLostError);
    EXPECT_THROW(page->goto_url("https://fake.test/next"), DevToolsConnectionLostError);
    EXPECT_THROW(page->url(), DevToolsConnectionLostError);
    EXPECT_LT(Clock::now() - later, 1s);
    EXPECT_EQ(tab.calls("Runtime.evaluate") + tab.calls("Target.attachToTarget"), sent)
        << "a lost tab is neither asked again nor attached anew";
    EXPECT_NE(page->lost_reason().find(c.reason), std::string::npos) << page->lost_reason();
    client->stop();
  }
}

TEST(DevToolsTabEvents, AResponseIsHandedOnOnlyOnceItsLoadingHasFinished) {
  FakeTab tab;
  tab.before = [](const Json& command, std::vector<std::string>& out) {
    if (command["method"] == "Page.navigate") {
      // The headers arrive while the page loads; the body is still coming when the page is there.
      out.push_back(FakeTab::event("Network.responseReceived",
                                   {{"requestId", "r1"}, {"response", {{"url", "https://fake.test/graphql"}, {"status", 200}}}}));
      out.push_back(FakeTab::reply(command, {{"frameId", FakeTab::target}, {"loaderId", "loader-1"}}));
      out.push_back(FakeTab::event("Page.lifecycleEvent",
                                   {{"frameId", FakeTab::target}, {"loaderId", "loader-1"}, {"name", "DOMContentLoaded"}}));
      return true;
    }
    if (command["method"] == "Runtime.evaluate" && command["params"]["expression"] == "globalThis") {
      out.push_back(FakeTab::event("Network.loadingFinished", {{"requestId", "r1"}}));
      return false;  // and the usual reply after it
    }
    return false;
  };
  FakeDevToolsServer server(tab.script());
  std::shared_ptr<DevToolsClient> client;
  auto page = first_tab(server, client);
  std::vector<std::string> delivered;
  page->on("response", [&](Response& response) { delivered.push_back(response.url()); });

  page->goto_url("https://fake.test/reels/");
  EXPECT_TRUE(delivered.empty()) << "handed on with its headers, before its body was there";
  page->evaluate("() => 1");
  EXPECT_EQ(delivered, std::vector<std::string>{"https://fake.test/graphql"});
  client->stop();
}

}  // namespace
}  // namespace pinemoth::chrome
