#pragma once
// A script for FakeDevToolsServer that plays a browser with one tab well enough for the client to
// attach, navigate and run functions, so that a test can add the one message it is about: an
// event at a chosen moment, a reply of a chosen shape. Everything runs on the server's thread;
// the counts may be read from the test's thread.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "chrome/fake_devtools_server.hpp"
#include "common/json.hpp"

namespace pinemoth::test {

using common::Json;

class FakeTab {
 public:
  static constexpr const char* target = "tab-1";
  static constexpr const char* session = "session-1";

  // Sees each command first; returns true when it has answered it into `out` itself.
  std::function<bool(const Json& command, std::vector<std::string>& out)> before;

  static std::string reply(const Json& command, const Json& result) {
    return Json{{"id", command["id"]}, {"result", result}}.dump();
  }
  static std::string event(const std::string& method, const Json& params) {
    return Json{{"method", method}, {"params", params}, {"sessionId", session}}.dump();
  }
  static std::string browser_event(const std::string& method, const Json& params) {
    return Json{{"method", method}, {"params", params}}.dump();
  }
  // A finished response of the tab: its headers, then the end of its loading.
  static std::vector<std::string> response(const std::string& request_id, const std::string& url) {
    return {event("Network.responseReceived", {{"requestId", request_id}, {"response", {{"url", url}, {"status", 200}}}}),
            event("Network.loadingFinished", {{"requestId", request_id}})};
  }

  // How often a method was called so far.
  int calls(const std::string& method) const {
    std::lock_guard lock(mutex_);
    const auto found = calls_.find(method);
    return found == calls_.end() ? 0 : found->second;
  }
  std::vector<Json> commands(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> found;
    for (const auto& command : commands_)
      if (command["method"] == method) found.push_back(command);
    return found;
  }

  FakeScript script() {
    return [this](const std::string& text) { return answer(Json::parse(text)); };
  }

 private:
  std::vector<std::string> answer(const Json& command) {
    const std::string method = command["method"];
    {
      std::lock_guard lock(mutex_);
      ++calls_[method];
      commands_.push_back(command);
    }
    std::vector<std::string> out;
    if (before && before(command, out)) return out;
    if (method == "Target.getBrowserContexts") {
      out.push_back(reply(command, {{"defaultBrowserContextId", "context-1"}, {"browserContextIds", Json::array()}}));
    } else if (method == "Target.getTargets") {
      out.push_back(reply(command, {{"targetInfos", Json::array({{{"targetId", target}, {"type", "page"},
                                                                   {"browserContextId", "context-1"}}})}}));
    } else if (method == "Target.attachToTarget") {
      out.push_back(reply(command, {{"sessionId", session}}));
    } else if (method == "Target.getTargetInfo") {
      out.push_back(reply(command, {{"targetInfo", {{"targetId", target}, {"url", "https://fake.test/"}}}}));
    } else if (method == "Runtime.evaluate") {
      out.push_back(reply(command, {{"result", {{"type", "object"}, {"objectId", "global-1"}}}}));
    } else if (method == "Runtime.callFunctionOn") {
      out.push_back(reply(command, {{"result", {{"type", "boolean"}, {"value", true}}}}));
    } else if (method == "Page.navigate") {
      out.push_back(reply(command, {{"frameId", target}, {"loaderId", "loader-1"}}));
      out.push_back(event("Page.lifecycleEvent", {{"frameId", target}, {"loaderId", "loader-1"}, {"name", "DOMContentLoaded"}}));
    } else if (method == "Network.getResponseBody") {
      out.push_back(reply(command, {{"body", "{}"}, {"base64Encoded", false}}));
    } else {
      out.push_back(reply(command, Json::object()));
    }
    return out;
  }

  mutable std::mutex mutex_;
  std::map<std::string, int> calls_;
  std::vector<Json> commands_;
};

}  // namespace pinemoth::test
