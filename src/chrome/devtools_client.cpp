// DevToolsClient, Browser and BrowserContext of the DevTools client.
#include "chrome/devtools_client.hpp"

#include "chrome/devtools_connection.hpp"

namespace pinemoth::chrome {

// Creates an instance that holds no connection yet; the limit is handed to each connection it
// opens later.
std::shared_ptr<DevToolsClient> DevToolsClient::start(std::chrono::milliseconds call_limit) {
  auto client = std::shared_ptr<DevToolsClient>(new DevToolsClient());
  client->call_limit_ = call_limit;
  return client;
}

// Opens a new WebSocket for each call and keeps it in connections_ as well as in the Browser, so
// that stop() can close it while the caller still holds that Browser. Throws once stop() has run,
// as stopped_ is not set back.
std::shared_ptr<Browser> DevToolsClient::connect_over_cdp(const std::string& endpoint) {
  if (stopped_) throw DevToolsError("The DevTools client was stopped");
  auto connection = Connection::open(endpoint, call_limit_);
  connections_.push_back(connection);
  return std::make_shared<Browser>(connection);
}

void DevToolsClient::stop() {
  stopped_ = true;
  for (auto& connection : connections_) connection->close();
  connections_.clear();
}

Browser::Browser(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

// The default context comes first even when Chrome lists no created ones. Its id is empty when the
// reply names none, which pages() allows for.
std::vector<std::shared_ptr<BrowserContext>> Browser::contexts() {
  const Json listed = connection_->call("Target.getBrowserContexts");
  std::vector<std::shared_ptr<BrowserContext>> contexts;
  const std::string default_id = text_member(listed, "defaultBrowserContextId");
  contexts.push_back(std::make_shared<BrowserContext>(connection_, default_id, true));
  if (const auto created = listed.find("browserContextIds");
      created != listed.end() && created->is_array()) {
    // The default id is skipped here because it is in the list already: default "A" with created
    // ids "A" and "B" yields A, then B.
    for (const auto& id : *created)
      if (id.is_string() && id.get<std::string>() != default_id)
        contexts.push_back(std::make_shared<BrowserContext>(connection_, id.get<std::string>(), false));
  }
  return contexts;
}

std::shared_ptr<BrowserContext> Browser::new_context() {
  const Json created = connection_->call("Target.createBrowserContext");
  const std::string id = text_member(created, "browserContextId");
  if (id.empty()) throw DevToolsError("Target.createBrowserContext failed: Chrome gave no id");
  return std::make_shared<BrowserContext>(connection_, id, false);
}

// The client still lists this connection, so its stop() closes it a second time, which does
// nothing.
void Browser::close() { connection_->close(); }

BrowserContext::BrowserContext(std::shared_ptr<Connection> connection, std::string context_id,
                               bool is_default)
    : connection_(std::move(connection)), context_id_(std::move(context_id)), is_default_(is_default) {}

// Asks for the targets of the whole browser and keeps the tabs whose context id matches. The Page
// objects are new at each call, while their order comes from ranks that the connection keeps.
std::vector<std::shared_ptr<Page>> BrowserContext::pages() {
  const Json listed = connection_->call("Target.getTargets");
  std::vector<std::string> ids;
  const auto infos = listed.find("targetInfos");
  if (infos != listed.end() && infos->is_array()) {
    for (const auto& info : *infos) {
      // A prerendered page is listed as a page too, but it is no open tab.
      if (!info.is_object() || text_member(info, "type") != "page" ||
          text_member(info, "subtype") == "prerender")
        continue;
      const std::string context = text_member(info, "browserContextId");
      // An old Chrome names no default context: its tabs carry none either.
      if (context != context_id_ && !(is_default_ && context_id_.empty())) continue;
      ids.push_back(text_member(info, "targetId"));
    }
  }
  std::vector<std::shared_ptr<Page>> pages;
  for (auto& id : connection_->in_lasting_order(std::move(ids)))
    pages.push_back(std::make_shared<Page>(connection_, std::move(id)));
  return pages;
}

std::shared_ptr<Page> BrowserContext::new_page() {
  Json params = Json::object();
  params["url"] = "about:blank";
  // Without a context id Chrome opens the tab in its default context.
  if (!is_default_) params["browserContextId"] = context_id_;
  const Json created = connection_->call("Target.createTarget", params);
  const std::string id = text_member(created, "targetId");
  if (id.empty()) throw DevToolsError("Target.createTarget failed: Chrome gave no tab id");
  // Called for its side effect: the new tab gets its rank now, so it sorts after the tabs ranked
  // before it and ahead of those first seen later.
  connection_->in_lasting_order({id});
  return std::make_shared<Page>(connection_, id);
}

}  // namespace pinemoth::chrome
