/*
 * Passes a tab's GraphQL responses to the reel parser: start() subscribes response_handler() to
 * the page, which then calls it for each response, and the results are left in the shared parser
 * rather than returned.
 */
#include "collection/graphql_listener.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/console.hpp"

namespace pinemoth::collection {
namespace {

bool mentions_graphql(std::string address) {
  // The cast to unsigned char matters, as tolower is undefined for negative char values. An
  // address with "GraphQL" in it matches like one with "graphql".
  std::transform(address.begin(), address.end(), address.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return address.find("graphql") != std::string::npos;
}

}  // namespace

GraphQLListener::GraphQLListener(std::shared_ptr<chrome::Page> page,
                                 std::shared_ptr<GraphQLParser> parser)
    : page(page), parser(std::move(parser)) {}

void GraphQLListener::start() {
  if (is_running) return;
  common::console_empty_line();
  common::console_line("Installing GraphQL listener...");
  const auto tab = page.lock();
  if (!tab) throw chrome::DevToolsError("Chrome page not available");
  tab->on("response", [listener = shared_from_this()](chrome::Response& response) {
    listener->response_handler(response);
  });
  // Raised only after the subscription succeeded, so a start() that threw can be tried again.
  is_running = true;
  common::console_line("GraphQL listener installed.");
}

void GraphQLListener::response_handler(chrome::Response& response) {
  try {
    // Only GraphQL bodies are fetched: images, video and scripts cost one address test each.
    if (!mentions_graphql(response.url())) return;
    // Counted before the body is read, so the number includes responses whose body fails to load
    // or parse.
    common::console_line("GRAPHQL:", ++graphql_count);
    const Json body = response.json();
    parser->parse(body);
  } catch (const chrome::ResponseBodyUnavailableError& error) {
    // Reels lost without a word would look like a feed that has no more.
    common::console_line("GraphQL body could not be read:", error.what());
  } catch (...) {
  }
}

void GraphQLListener::stop() {
  is_running = false;
  common::console_line("GraphQL listener stopped.");
}

}  // namespace pinemoth::collection
