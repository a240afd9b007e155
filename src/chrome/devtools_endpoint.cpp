#include "chrome/devtools_endpoint.hpp"

#include <charconv>

#include "chrome/devtools_client.hpp"
#include "chrome/local_http.hpp"
#include "common/json_form.hpp"

namespace pinemoth::chrome {

namespace {

// The five-character cap keeps the number within an int. The end check rejects trailing text:
// "9522x" stops at the "x" and fails, while "70000" parses but fails the range test.
bool parse_port(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

// "scheme://host:port/rest" -> host, port, "/rest"; false when it has another form.
bool split_address(const std::string& address, const std::string& scheme, std::string& host,
                   int& port, std::string& path) {
  const std::string prefix = scheme + "://";
  if (address.rfind(prefix, 0) != 0) return false;
  const std::string rest = address.substr(prefix.size());
  const auto slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  path = slash == std::string::npos ? "" : rest.substr(slash);
  // A missing port or an empty host fails here, so no default port is ever assumed.
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = authority.substr(0, colon);
  // Refuses user names before an "@" and bracketed IPv6 hosts.
  return host.find_first_of("@[]") == std::string::npos &&
         parse_port(authority.substr(colon + 1), port);
}

}  // namespace

HostPort parse_http_endpoint(const std::string& endpoint) {
  HostPort result;
  std::string path;
  if (!split_address(endpoint, "http", result.host, result.port, path) ||
      !(path.empty() || path == "/"))
    throw DevToolsError("Invalid DevTools endpoint: " + endpoint);
  return result;
}

WebSocketAddress browser_websocket_address(const HostPort& endpoint,
                                           std::chrono::milliseconds limit) {
  const std::string where =
      "http://" + endpoint.host + ":" + std::to_string(endpoint.port) + "/json/version";
  HttpReply reply;
  try {
    reply = http_get(endpoint.host, endpoint.port, "/json/version", limit);
  } catch (const std::exception& error) {
    throw DevToolsError(std::string("Cannot reach the DevTools endpoint: ") + error.what());
  }
  if (reply.status != 200)
    throw DevToolsError("No DevTools endpoint at " + where + ": HTTP status " +
                        std::to_string(reply.status));
  std::string announced;
  try {
    const Json version = common::parse_json_text(reply.body);
    announced = version.at("webSocketDebuggerUrl").get<std::string>();
  } catch (const std::exception&) {
    throw DevToolsError("No DevTools endpoint at " + where +
                        ": the reply names no browser WebSocket address");
  }
  WebSocketAddress address;
  if (!split_address(announced, "ws", address.host, address.port, address.path) ||
      address.path.empty())
    throw DevToolsError("Malformed browser WebSocket address from " + where + ": " + announced);
  if ((address.host != "127.0.0.1" && address.host != "localhost") ||
      address.port != endpoint.port)
    throw DevToolsError("Refusing browser WebSocket address " + announced + " from " + where +
                        ": it is not on this machine's port " + std::to_string(endpoint.port));
  return address;
}

}  // namespace pinemoth::chrome
