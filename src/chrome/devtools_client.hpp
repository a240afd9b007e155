#pragma once
// Our client of the Chrome DevTools Protocol: it attaches to a Chrome that runs with remote
// debugging and drives its tabs.
//
// Threading: an instance is used only by the thread that started it. Network-response events are
// delivered on that thread and only while it is inside one of the instance's calls (goto_url,
// evaluate, wait_for_function and the rest), never during the caller's own sleeps; responses that
// arrive in between are delivered during the next call. The client runs no thread of its own
// that calls handlers, so handlers never run at the same time as the caller's code. A handler's
// own calls (Response::json) share the limit of the call that delivers to it, and the responses
// that this limit leaves are delivered during the next call; so are those left once the process's
// stop signal is raised, which also ends a handler's call that is still waiting.
//
// Every failure is a DevToolsError with a text that the callers print or pass on.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_form.hpp"

namespace pinemoth::chrome {

using common::Json;

class DevToolsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call's own limit passed (the navigation's, the wait's, or the client's limit of a call).
class DevToolsTimeoutError : public DevToolsError {
 public:
  using DevToolsError::DevToolsError;
};

// The browser or the tab is gone: the connection broke or was closed, or the tab crashed, was
// closed or was detached. Every later call on the same tab fails the same way at once.
class DevToolsConnectionLostError : public DevToolsError {
 public:
  using DevToolsError::DevToolsError;
};

// A response whose body Chrome can no longer hand out (evicted from its buffers, or the tab gone),
// as opposed to a body that is there but is no JSON.
class ResponseBodyUnavailableError : public DevToolsError {
 public:
  using DevToolsError::DevToolsError;
};

class Connection;  // the one WebSocket to the browser, shared by everything of one attachment

// One network response of a tab, handed to a "response" handler once it has finished loading.
class Response {
 public:
  // A redirect (3xx) response has no body of its own: Chrome reuses its request id for the request
  // that follows it.
  Response(std::shared_ptr<Connection> connection, std::string session_id, std::string request_id,
           std::string url, int status = 200, bool redirect = false);
  const std::string& url() const { return url_; }
  // The HTTP status as Chrome reported it.
  int status() const { return status_; }
  // The body parsed as JSON; a ResponseBodyUnavailableError when it can no longer be read (or,
  // for a redirect, never could), a DevToolsError when it is no JSON.
  Json json();
  // The same, of which only what `keep` accepts is built (see common::parse_json_text).
  Json json(const common::JsonParseFilter& keep);

 private:
  std::shared_ptr<Connection> connection_;
  std::string session_id_;
  std::string request_id_;
  std::string url_;
  int status_;
  bool redirect_;
};

using ResponseHandler = std::function<void(Response&)>;

// A tab that this client drives (from its first call on until the attachment is closed) renders
// as if it were in front, even while its window is covered or minimised.
class Page {
 public:
  Page(std::shared_ptr<Connection> connection, std::string target_id);
  ~Page();

  // The tab's current address; a DevToolsError once the connection or the tab is lost.
  std::string url();
  // Navigates and returns once the document that the tab commits reached `wait_until`
  // ("domcontentloaded" or "load"): the navigated one, or one that replaced it meanwhile (a script
  // that moves on with location.replace). A DevToolsError on a navigation error or when
  // `timeout_ms` passes (the text says so).
  void goto_url(const std::string& url, const std::string& wait_until = "domcontentloaded",
                int timeout_ms = 30000);
  // Runs a function text ("() => document.readyState", "(y) => window.scrollBy(0, y)") in the
  // page, with no argument or with one argument passed as a protocol value (never spliced into
  // the script text), and returns its result by value. A script that throws is a DevToolsError.
  Json evaluate(const std::string& function_text);
  Json evaluate(const std::string& function_text, const Json& argument);
  // Polls the function text until it yields a true value; a DevToolsError at the time-out.
  void wait_for_function(const std::string& function_text, int timeout_ms = 30000);
  // on("response", handler): the handler is called for every network response of the tab, once
  // its body has been received (or its loading failed after the headers, when json() is then an
  // error); a redirect is handed on as soon as Chrome reports it. The Network domain is enabled here, so subscribe before navigating. The handler is
  // kept, with whatever it holds, until the attachment is closed; an error that it raises leaves
  // the call that delivered the response.
  void on(const std::string& event, ResponseHandler handler);

  const std::string& target_id() const { return target_id_; }
  // Why the tab can no longer be used (the connection closed or lost; the tab crashed, closed or
  // detached), or empty while it can. Asks nothing of Chrome: it tells what Chrome already said.
  std::string lost_reason() const;
  // True when "response" handlers are subscribed but the tab's current document was loaded
  // before them (a tab that was already open): its responses reached no handler.
  bool document_predates_handlers() const;

 private:
  Json call_function(const std::string& function_text, const Json* argument,
                     std::chrono::steady_clock::time_point deadline);

  std::shared_ptr<Connection> connection_;
  std::string target_id_;
};

class BrowserContext {
 public:
  BrowserContext(std::shared_ptr<Connection> connection, std::string context_id, bool is_default);
  // The open tabs of this context in a lasting order: the tabs that were open when this client
  // first listed them, ordered by their target ids (so that every client attached to the same
  // Chrome picks the same first tab), then the tabs opened later, in the order they were seen.
  std::vector<std::shared_ptr<Page>> pages();
  std::shared_ptr<Page> new_page();
  const std::string& context_id() const { return context_id_; }

 private:
  std::shared_ptr<Connection> connection_;
  std::string context_id_;
  bool is_default_;
};

class Browser {
 public:
  explicit Browser(std::shared_ptr<Connection> connection);
  // The existing contexts: the default one (holding Chrome's open tabs) first, then created ones.
  std::vector<std::shared_ptr<BrowserContext>> contexts();
  std::shared_ptr<BrowserContext> new_context();
  // Detaches; Chrome and its tabs keep running.
  void close();

 private:
  std::shared_ptr<Connection> connection_;
};

// One client instance ("start an instance" / "stop").
class DevToolsClient {
 public:
  // `call_limit` bounds the attachment and every call that has no limit argument of its own.
  static std::shared_ptr<DevToolsClient> start(
      std::chrono::milliseconds call_limit = std::chrono::milliseconds(30000));
  // endpoint: "http://127.0.0.1:" followed by the port.
  std::shared_ptr<Browser> connect_over_cdp(const std::string& endpoint);
  void stop();

 private:
  std::chrono::milliseconds call_limit_{30000};
  bool stopped_ = false;
  std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace pinemoth::chrome
