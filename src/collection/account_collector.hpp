#pragma once
// Collects the reels of one Instagram account over the Chrome session's one page: builds the
// account's parser, listener and navigator, runs its enabled collection methods in order and
// returns their records together. It owns neither Chrome nor the session.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "chrome/chrome_ops.hpp"
#include "chrome/devtools_client.hpp"
#include "collection/account_collector_ops.hpp"
#include "collection/config_manager.hpp"
#include "collection/graphql_listener.hpp"
#include "collection/graphql_parser.hpp"
#include "collection/reels_navigator.hpp"
#include "common/json.hpp"

namespace pinemoth::collection {

using common::Json;

class AccountCollector : public AccountCollectorOps {
 public:
  // The session and the config manager must outlive the collector.
  AccountCollector(Json collector_config, chrome::ChromeSessionOps& chrome_session,
                   const ConfigManager& config_manager);

  bool initialize();
  // Records of every enabled method, in method order; each method's in the parser's order. A
  // CollectionLostError holds those of the methods before the loss and those of the lost one.
  Json collect() override;
  Json collect_method(const std::string& method_name);
  std::vector<std::string> get_enabled_methods() const;
  void reset_parser(const Json& method);
  void start_listener();
  const std::string& get_status() const { return status; }
  std::exception_ptr get_error() const { return error; }
  void close();

  Json collector_config;
  const ConfigManager& config_manager;
  chrome::ChromeSessionOps& session;
  std::shared_ptr<chrome::Page> page;
  std::shared_ptr<GraphQLListener> listener;
  std::shared_ptr<GraphQLParser> parser;
  std::shared_ptr<ReelsNavigator> navigator;
  std::string status = "UNKNOWN";
  std::exception_ptr error;
  bool interrupted = false;
  bool was_interrupted() const override { return interrupted; }
  // Given to every navigator this collector builds; tests shorten them.
  NavigatorTimings navigator_timings;

 private:
  // The account's "collection_methods": an empty mapping when missing, an error when no mapping.
  const Json& collection_methods() const;
  // The parser's records so far, cut to the method's limit and marked with its name.
  Json method_records(const std::string& method_name, const Json& max_reels) const;
};

}  // namespace pinemoth::collection
