#pragma once
// Ties a tab to the reel parser: every network response whose address mentions GraphQL is counted,
// read as JSON and handed to the parser. No Instagram interface is called; only what Instagram's
// own page receives is read.
#include <cstdint>
#include <memory>

#include "chrome/devtools_client.hpp"
#include "collection/graphql_parser.hpp"

namespace pinemoth::collection {

// Made only through std::make_shared: the subscription keeps the listener alive for as long as
// the page lasts, as nothing ever removes it.
class GraphQLListener : public std::enable_shared_from_this<GraphQLListener> {
 public:
  GraphQLListener(std::shared_ptr<chrome::Page> page, std::shared_ptr<GraphQLParser> parser);

  // Subscribes once; a second call does nothing. A failing subscription reaches the caller.
  void start();
  // Never lets an error out: a broken response must not disturb the page's other events. A body
  // that Chrome can no longer hand out is named on the console; other failures pass in silence.
  void response_handler(chrome::Response& response);
  int64_t count() const { return graphql_count; }
  // Lowers the flag only: the subscription stays, so responses keep being handled.
  void stop();

  // Not owned (the Chrome session owns the tab); weak, so that the tab, which holds the
  // subscription and through it this listener, is not kept alive in a cycle.
  std::weak_ptr<chrome::Page> page;
  std::shared_ptr<GraphQLParser> parser;
  int64_t graphql_count = 0;
  bool is_running = false;
};

}  // namespace pinemoth::collection
