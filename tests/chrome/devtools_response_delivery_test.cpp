// How long the client spends handing finished responses to their handlers: the bodies that the
// handlers read share the deadline of the call that delivers them, and a raised stop signal ends
// the delivery. A fake peer plays the tab, and the bounds are shown by the bodies asked for, never
// by the seconds a call took.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "chrome/devtools_client.hpp"
#include "chrome/fake_tab.hpp"
#include "common/cancellation.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using test::FakeDevToolsServer;
using test::FakeTab;

constexpr const char* graphql_url = "https://fake.test/graphql/query";

// The stop signal is the process's own: no test leaves it raised for the next.
struct StopLoweredAfterwards {
  StopLoweredAfterwards() { common::clear_stop(); }
  ~StopLoweredAfterwards() { common::clear_stop(); }
};

// What a handler that reads every body saw.
struct Deliveries {
  std::map<std::string, int> times_by_url;
  int bodies_read = 0;
  std::vector<std::string> failures;

  ResponseHandler handler(std::function<void()> on_each = {}) {
    return [this, on_each](Response& response) {
      ++times_by_url[response.url()];
      try {
        response.json();
        ++bodies_read;
      } catch (const DevToolsError& error) {
        failures.push_back(error.what());
      }
      if (on_each) on_each();
    };
  }
  int handled() const {
    int total = 0;
    for (const auto& [url, times] : times_by_url) total += times;
    return total;
  }
};

std::string url_of(int number) { return std::string(graphql_url) + "?n=" + std::to_string(number); }

// `count` finished GraphQL responses, numbered from `first`.
std::vector<std::string> finished_responses(int first, int count) {
  std::vector<std::string> out;
  for (int n = first; n < first + count; ++n)
    for (auto& message : FakeTab::response("r" + std::to_string(n), url_of(n))) out.push_back(message);
  return out;
}

bool first_global_lookup(const FakeTab& tab, const Json& command) {
  return command["method"] == "Runtime.evaluate" && tab.calls("Runtime.evaluate") == 1;
}

std::shared_ptr<Page> subscribed_tab(FakeDevToolsServer& server, std::shared_ptr<DevToolsClient>& client,
                                     std::chrono::milliseconds call_limit, ResponseHandler handler) {
  client = DevToolsClient::start(call_limit);
  auto page = client->connect_over_cdp(server.endpoint())->contexts().at(0)->pages().at(0);
  page->on("response", std::move(handler));  // attaches to the tab, so that a call does no more
  return page;
}

TEST(DevToolsResponseDelivery, BodiesThatDoNotComeEndWithTheCallAndTheRestWaitsForTheNext) {
  constexpr int responses = 40;
  FakeTab tab;
  std::atomic<bool> bodies_come{false};
  tab.before = [&](const Json& command, std::vector<std::string>& out) {
    if (first_global_lookup(tab, command)) {
      out = finished_responses(0, responses);
      return false;  // and the usual reply after them
    }
    return command["method"] == "Network.getResponseBody" && !bodies_come;  // no answer
  };
  FakeDevToolsServer server(tab.script());
  std::shared_ptr<DevToolsClient> client;
  Deliveries seen;
  auto page = subscribed_tab(server, client, 5s, seen.handler());

  EXPECT_THROW(page->wait_for_function("() => true", 1000), DevToolsTimeoutError);
  EXPECT_LE(tab.calls("Network.getResponseBody"), 1)
      << "each body that did not come was given a time of its own";

  bodies_come = true;
  page->wait_for_function("() => true", 60000);
  EXPECT_EQ(seen.handled(), responses);
  EXPECT_EQ(seen.times_by_url.size(), static_cast<std::size_t>(responses)) << "each one once";
  EXPECT_EQ(seen.bodies_read + static_cast<int>(seen.failures.size()), responses);
  EXPECT_GE(seen.bodies_read, responses - 1);
  client->stop();
}

// Each body comes with the announcement of one more finished response, for as long as the peer
// goes on: the call still ends, and what was announced is delivered by the next call.
TEST(DevToolsResponseDelivery, BodiesThatEachAnnounceAnotherDoNotHoldTheCall) {
  FakeTab tab;
  std::atomic<bool> announcing{true};
  std::atomic<bool> chain_gave_out{false};
  std::atomic<int> announced{1};
  const auto chain_start = std::chrono::steady_clock::now();
  tab.before = [&](const Json& command, std::vector<std::string>& out) {
    if (first_global_lookup(tab, command)) {
      out = finished_responses(0, 1);
      return false;
    }
    if (command["method"] != "Network.getResponseBody" || !announcing) return false;
    // A peer that never stopped would hold an unbounded client for ever; this one gives out in
    // the end, long after the call's own limit, so that such a client fails instead of hanging.
    if (std::chrono::steady_clock::now() - chain_start > 30s) {
      chain_gave_out = true;
      return false;
    }
    out = finished_responses(announced++, 1);
    return false;
  };
  FakeDevToolsServer server(tab.script());
  std::shared_ptr<DevToolsClient> client;
  Deliveries seen;
  auto page = subscribed_tab(server, client, 5s, seen.handler());

  EXPECT_THROW(page->wait_for_function("() => true", 1000), DevToolsTimeoutError);
  EXPECT_FALSE(chain_gave_out) << "the call lasted as long as the peer announced responses";
  EXPECT_GT(tab.calls("Network.getResponseBody"), 0);

  announcing = false;
  page->wait_for_function("() => true", 60000);
  EXPECT_EQ(seen.handled(), announced.load());
  EXPECT_EQ(seen.times_by_url.size(), static_cast<std::size_t>(announced.load())) << "each one once";
  EXPECT_EQ(tab.calls("Network.getResponseBody"), announced.load());
  client->stop();
}

TEST(DevToolsResponseDelivery, ARaisedStopLeavesTheRestForTheNextCall) {
  StopLoweredAfterwards lowered;
  constexpr int responses = 40;
  FakeTab tab;
  tab.before = [&](const Json& command, std::vector<std::string>& out) {
    if (first_global_lookup(tab, command)) out = finished_responses(0, responses);
    return false;
  };
  FakeDevToolsServer server(tab.script());
  std::shared_ptr<DevToolsClient> client;
  Deliveries seen;
  // The run is asked to stop once the first response has been handled.
  bool stop_raised = false;
  auto page = subscribed_tab(server, client, 20s, seen.handler([&] {
    if (!stop_raised) common::request_stop();
    stop_raised = true;
  }));

  EXPECT_EQ(page->evaluate("() => true"), true);
  EXPECT_EQ(seen.handled(), 1);
  EXPECT_EQ(seen.bodies_read, 1);

  common::clear_stop();
  page->evaluate("() => true");
  EXPECT_EQ(seen.handled(), responses);
  EXPECT_EQ(seen.bodies_read, responses);
  client->stop();
}

// The stop comes while a body is awaited that never comes: the body is given up at once, not at
// the end of the call's limit, and the call itself gets its reply.
TEST(DevToolsResponseDelivery, ARaisedStopEndsTheWaitForABody) {
  StopLoweredAfterwards lowered;
  FakeTab tab;
  tab.before = [&](const Json& command, std::vector<std::string>& out) {
    if (first_global_lookup(tab, command)) {
      out = finished_responses(0, 1);
      return false;
    }
    if (command["method"] != "Network.getResponseBody") return false;
    common::request_stop();
    return true;  // no answer
  };
  FakeDevToolsServer server(tab.script());
  std::shared_ptr<DevToolsClient> client;
  Deliveries seen;
  auto page = subscribed_tab(server, client, 20s, seen.handler());

  EXPECT_EQ(page->evaluate("() => true"), true);
  ASSERT_EQ(seen.failures.size(), 1u);
  EXPECT_NE(seen.failures[0].find("the run is stopping"), std::string::npos) << seen.failures[0];
  client->stop();
}

}  // namespace
}  // namespace pinemoth::chrome
