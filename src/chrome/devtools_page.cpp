// Page and Response of the DevTools client.
#include <cmath>
#include <limits>

#include "chrome/devtools_client.hpp"
#include "chrome/devtools_connection.hpp"
#include "common/base64.hpp"
#include "common/json_form.hpp"

namespace pinemoth::chrome {

namespace {

// The pause between two attempts of wait_for_function.
constexpr auto poll_interval = std::chrono::milliseconds(100);

// An exception thrown by the page's own script, as opposed to a failure of the protocol.
class ScriptError : public DevToolsError {
 public:
  using DevToolsError::DevToolsError;
};

Deadline deadline_after(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

// These values have no JSON literal, so the protocol sends them as text. The special numbers
// become doubles, which keeps NaN, the infinities and the sign of -0 in memory; text of no known
// form becomes null.
Json number_of_unserializable(const std::string& text) {
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (text == "-0") return -0.0;
  if (!text.empty() && text.back() == 'n') {  // a BigInt
    try {
      size_t used = 0;
      const long long whole = std::stoll(text, &used);
      // For "12n" stoll stops at the "n" with used == 2, which equals size - 1, so 12 is returned.
      // A number beyond long long makes stoll throw, and its digits are returned as a string
      // instead.
      if (used == text.size() - 1) return whole;
    } catch (const std::exception&) {
    }
    return text.substr(0, text.size() - 1);  // too large for a whole number: its digits
  }
  return nullptr;
}

// A RemoteObject returned by value, as a plain JSON value.
Json plain_value(const Json& remote) {
  // A "value" member wins even when it is JSON null, so a script's null and its undefined both
  // come back as null.
  if (const auto value = remote.find("value"); value != remote.end()) return *value;
  if (const auto special = remote.find("unserializableValue");
      special != remote.end() && special->is_string())
    return number_of_unserializable(special->get<std::string>());
  return nullptr;  // undefined, or a value that has no JSON form (a symbol, a function)
}

// JavaScript's truth test of a value that came back by value.
bool script_truthy(const Json& value) {
  // This works on values already converted by plain_value: a BigInt "0n" has become the integer 0
  // and is false, while one too large for an integer is a non-empty digit string and is true.
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    return number != 0.0 && !std::isnan(number);
  }
  if (value.is_number()) return value.get<int64_t>() != 0 || value.get<uint64_t>() != 0;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  return true;  // objects and arrays, also empty ones
}

// Takes the most telling text there is. A thrown Error has a description; a thrown primitive has
// only a value, so `throw "x"` yields x and `throw 42` yields 42. The general "text" is the last
// resort.
std::string exception_text(const Json& details) {
  if (const auto exception = details.find("exception"); exception != details.end()) {
    if (const auto description = exception->find("description");
        description != exception->end() && description->is_string())
      return description->get<std::string>();
    if (const auto value = exception->find("value"); value != exception->end())
      return value->is_string() ? value->get<std::string>() : value->dump();
  }
  const auto text = details.find("text");
  return text != details.end() && text->is_string() ? text->get<std::string>() : "unknown error";
}

}  // namespace

Response::Response(std::shared_ptr<Connection> connection, std::string session_id,
                   std::string request_id, std::string url, int status, bool redirect)
    : connection_(std::move(connection)),
      session_id_(std::move(session_id)),
      request_id_(std::move(request_id)),
      url_(std::move(url)),
      status_(status),
      redirect_(redirect) {}

Json Response::json() { return json(nullptr); }

// Fetches the body from Chrome at the time of the call, not when the response arrived. A failed
// fetch becomes ResponseBodyUnavailableError, whereas a body that arrived but cannot be decoded or
// parsed becomes a plain DevToolsError.
Json Response::json(const common::JsonParseFilter& keep) {
  // Checked first, so that a redirect costs no round trip to Chrome.
  if (redirect_) {
    throw ResponseBodyUnavailableError("Response body of " + url_ + " cannot be read: a redirect (" +
                                       std::to_string(status_) + ") has none");
  }
  Json params = Json::object();
  params["requestId"] = request_id_;
  Json result;
  HeldText held;
  try {
    result = connection_->call("Network.getResponseBody", params, session_id_, held);
  } catch (const DevToolsError& error) {
    throw ResponseBodyUnavailableError("Response body of " + url_ + " can no longer be read: " +
                                       error.what());
  }
  const bool encoded = result.value("base64Encoded", false);
  try {
    if (held.held) {
      // Decoded and parsed where the message was read: the body is never copied.
      std::size_t size = held.size;
      // Decoded bytes are fewer than their base64 text, so they fit in the same buffer. Only the
      // returned size is valid afterwards; the view must not reach past it, and `held` must
      // outlive the parse.
      if (encoded) size = common::decode_base64_in_place(held.data(), size);
      return common::parse_json_text(std::string_view(held.data(), size),
                                     common::MAX_NETWORK_JSON_DEPTH, keep);
    }
    std::string body;
    // Reached when the connection left the text in the result; it is moved out, and a missing or
    // non-text body is parsed as an empty string.
    if (const auto found = result.find("body"); found != result.end() && found->is_string())
      body = std::move(found->get_ref<std::string&>());
    result = nullptr;
    if (encoded) common::decode_base64_in_place(body);
    return common::parse_json_text(body, common::MAX_NETWORK_JSON_DEPTH, keep);
  } catch (const std::exception& error) {
    throw DevToolsError("Response body of " + url_ + " is not JSON: " + error.what());
  }
}

Page::Page(std::shared_ptr<Connection> connection, std::string target_id)
    : connection_(std::move(connection)), target_id_(std::move(target_id)) {}

Page::~Page() = default;

// Asks the browser itself rather than the tab's session, so reading the address does not attach to
// the tab.
std::string Page::url() {
  if (const std::string lost = lost_reason(); !lost.empty()) throw DevToolsConnectionLostError(lost);
  Json params = Json::object();
  params["targetId"] = target_id_;
  const Json result = connection_->call("Target.getTargetInfo", params);
  const auto info = result.find("targetInfo");
  if (info == result.end() || !info->is_object())
    throw DevToolsError("Target.getTargetInfo failed: Chrome described no tab");
  return text_member(*info, "url");
}

void Page::goto_url(const std::string& url, const std::string& wait_until, int timeout_ms) {
  std::string event;
  if (wait_until == "domcontentloaded") event = "DOMContentLoaded";
  else if (wait_until == "load") event = "load";
  else throw DevToolsError("Unknown navigation wait condition: " + wait_until);

  // One deadline covers attaching, the navigate command and the wait for the event, so time spent
  // in one step is taken from the next.
  const Deadline deadline = deadline_after(timeout_ms);
  const std::string timeout_text = "Navigation to " + url + " timed out after " +
                                   std::to_string(timeout_ms) + " ms (waiting for " +
                                   wait_until + ")";
  try {
    const std::string session = connection_->session_for(target_id_, deadline);
    // Must be read before Page.navigate is sent. A commit that arrives while that call waits for
    // its reply would otherwise count as an earlier one, and a page that replaced itself by script
    // would not be recognised.
    const int64_t commits_before = connection_->commit_count(session);
    Json params = Json::object();
    params["url"] = url;
    const Json navigated = connection_->call("Page.navigate", params, session, deadline);
    if (const std::string failure = text_member(navigated, "errorText"); !failure.empty())
      throw DevToolsError("Navigation to " + url + " failed: " + failure);
    const std::string loader = text_member(navigated, "loaderId");
    if (loader.empty()) return;  // a move within the same document loads nothing
    // A lost session also ends the wait, since its event can no longer come; without that the
    // caller would sit out the whole timeout.
    const bool reached = connection_->wait_until(deadline, [&] {
      return connection_->navigation_reached(session, loader, commits_before, event) ||
             !connection_->session_lost_reason(session).empty();
    });
    // Loss is tested before the timeout so that a closed or crashed tab is reported with its real
    // cause.
    if (const std::string lost = connection_->session_lost_reason(session); !lost.empty())
      throw DevToolsConnectionLostError("Navigation to " + url + " failed: " + lost);
    if (!reached) throw DevToolsTimeoutError(timeout_text);
  } catch (const DevToolsTimeoutError&) {
    // A timeout in an inner call would name only that protocol step; the caller gets the text
    // about the whole navigation instead.
    throw DevToolsTimeoutError(timeout_text);
  }
}

// Runs a function in the page in two steps: fetch a handle of the global object, then call the
// function on it. A null `argument` means the function is called with none, which differs from
// passing a JSON null.
Json Page::call_function(const std::string& function_text, const Json* argument,
                         Deadline deadline) {
  const std::string session = connection_->session_for(target_id_, deadline);
  Json params = Json::object();
  params["functionDeclaration"] = function_text;
  params["arguments"] = Json::array();
  if (argument != nullptr) {
    // The argument travels as a protocol value: no caller's data ever becomes script text.
    Json passed = Json::object();
    passed["value"] = *argument;
    params["arguments"].push_back(std::move(passed));
  }
  params["returnByValue"] = true;
  // A returned promise is awaited by Chrome, so async functions yield their settled value.
  params["awaitPromise"] = true;
  for (int attempt = 1;; ++attempt) {
    // The function runs with the page's global object as `this`.
    Json global_params = Json::object();
    global_params["expression"] = "globalThis";
    const Json global = connection_->call("Runtime.evaluate", global_params, session, deadline);
    const std::string object_id = text_member(global.value("result", Json::object()), "objectId");
    if (object_id.empty())
      throw DevToolsError("Runtime.evaluate failed: the page has no global object");
    // Overwritten on each attempt, because a handle belongs to the document it was taken from.
    params["objectId"] = object_id;
    // The handle of the global object is let go without waiting for Chrome's answer.
    struct Release {
      Connection& connection;
      const std::string& session;
      Json params;
      // Runs on every way out of this attempt: return, throw or `continue`. The session string is
      // declared outside the loop and so outlives the reference held here.
      ~Release() { connection.send_only("Runtime.releaseObject", params, session); }
    } release{*connection_, session, Json{{"objectId", object_id}}};
    Json result;
    try {
      result = connection_->call("Runtime.callFunctionOn", params, session, deadline);
    } catch (const DevToolsTimeoutError&) {
      // Kept apart from the handler below, so a call that ran out of time is never repeated.
      throw;
    } catch (const DevToolsError& error) {
      // The document was replaced between the two steps, before the function ran: running it
      // in the new document is safe.
      const std::string text = error.what();
      const bool replaced = text.find("Cannot find context") != std::string::npos ||
                            text.find("Could not find object") != std::string::npos;
      // Attempts 1 and 2 may start over with a fresh handle; a third such failure goes to the
      // caller.
      if (replaced && attempt < 3) continue;
      throw;
    }
    // An exception in the page arrives inside a successful reply, not as a protocol error. The
    // separate type lets wait_for_function stop on it rather than poll again.
    if (const auto details = result.find("exceptionDetails"); details != result.end())
      throw ScriptError("Script failed: " + exception_text(*details));
    return plain_value(result.value("result", Json::object()));
  }
}

Json Page::evaluate(const std::string& function_text) {
  return call_function(function_text, nullptr, connection_->default_deadline());
}

Json Page::evaluate(const std::string& function_text, const Json& argument) {
  return call_function(function_text, &argument, connection_->default_deadline());
}

void Page::wait_for_function(const std::string& function_text, int timeout_ms) {
  const Deadline deadline = deadline_after(timeout_ms);
  std::string last_failure;
  for (;;) {
    try {
      if (script_truthy(call_function(function_text, nullptr, deadline))) return;
    } catch (const ScriptError&) {
      throw;
    } catch (const DevToolsConnectionLostError&) {
      throw;  // a tab that is gone never comes true
    } catch (const DevToolsTimeoutError&) {
      break;
    } catch (const DevToolsError& error) {
      connection_->throw_if_unusable();
      last_failure = error.what();  // e.g. the document was replaced meanwhile: ask again
    }
    const Deadline next = std::min(deadline, Clock::now() + poll_interval);
    // Responses keep being delivered, with the whole wait's time for their bodies.
    connection_->wait_until(next, [] { return false; }, deadline);
    if (Clock::now() >= deadline) break;
  }
  throw DevToolsTimeoutError("Waiting for function timed out after " + std::to_string(timeout_ms) +
                             " ms" + (last_failure.empty() ? "" : "; last failure: " + last_failure));
}

// The connection's own failure comes first, since it makes every tab unusable whatever the tab's
// state. An empty text means neither is lost.
std::string Page::lost_reason() const {
  if (std::string reason = connection_->unusable_reason(); !reason.empty()) return reason;
  if (std::string reason = connection_->target_lost_reason(target_id_); !reason.empty())
    return "The tab cannot be used: " + reason;
  return "";
}

bool Page::document_predates_handlers() const {
  return connection_->document_predates_handlers(target_id_);
}

// Handlers are registered under the tab's target id, not a session id, so no session is needed to
// subscribe.
void Page::on(const std::string& event, ResponseHandler handler) {
  if (event != "response") throw DevToolsError("Unknown page event: " + event);
  connection_->add_response_handler(target_id_, std::move(handler));
}

}  // namespace pinemoth::chrome
