#pragma once
// Where a Chrome's DevTools endpoint is, and the browser WebSocket address that it announces.
#include <chrono>
#include <string>

namespace pinemoth::chrome {

struct HostPort {
  std::string host;
  int port = 0;
};

// "http://127.0.0.1:9522" (a trailing "/" allowed) -> host and port; DevToolsError otherwise.
HostPort parse_http_endpoint(const std::string& endpoint);

struct WebSocketAddress {
  std::string host;
  int port = 0;
  std::string path;
};

// Reads /json/version of the endpoint and returns its browser WebSocket address. The address
// must be on this machine (127.0.0.1 or localhost) and on the endpoint's own port: a page that
// answers on the port could otherwise send the client to any host.
WebSocketAddress browser_websocket_address(const HostPort& endpoint,
                                           std::chrono::milliseconds limit);

}  // namespace pinemoth::chrome
