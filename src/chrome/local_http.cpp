/*
 * Performs one blocking HTTP GET on a connection of its own and returns the status and body.
 * Connect, write and read run in turn through a helper that starts an asynchronous operation and
 * drives the private io_context until it ends. Any HTTP status counts as a reply for the caller to
 * judge; Beast and socket errors become HttpError.
 */
#include "chrome/local_http.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace pinemoth::chrome {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Synchronous operations of a tcp_stream do not honour expires_after, so each step runs as an
// asynchronous operation on a private io_context that is driven until it completes.
template <typename Start>
void run_step(asio::io_context& io, Start start) {
  // A non-success placeholder, so an operation whose handler never ran cannot pass for a success.
  beast::error_code result = asio::error::would_block;
  start([&result](beast::error_code error, auto&&...) { result = error; });
  // A context that ran out of work stays stopped. Without the restart, the next step's run() would
  // return at once.
  io.restart();
  io.run();
  if (result) throw beast::system_error(result);
}

}  // namespace

HttpReply http_get(const std::string& host, int port, const std::string& target,
                   std::chrono::milliseconds timeout) {
  const std::string where = "http://" + host + ":" + std::to_string(port) + target;
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(host, std::to_string(port));
    beast::tcp_stream stream(io);
    stream.expires_after(timeout);  // one limit for the whole exchange

    run_step(io, [&](auto handler) { stream.async_connect(endpoints, handler); });

    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, host + ":" + std::to_string(port));
    request.set(http::field::connection, "close");
    run_step(io, [&](auto handler) { http::async_write(stream, request, handler); });

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A parser is used because it lets the body limit be set; a body above 64 MiB fails the read.
    parser.body_limit(64 * 1024 * 1024);
    run_step(io, [&](auto handler) { http::async_read(stream, buffer, parser, handler); });

    // The reply is already complete, so a failed shutdown does not matter.
    beast::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    auto response = parser.release();
    return HttpReply{static_cast<int>(response.result_int()), std::move(response.body())};
  } catch (const beast::system_error& error) {
    const std::string reason =
        error.code() == beast::error::timeout ? "timed out" : error.code().message();
    throw HttpError("HTTP GET " + where + " failed: " + reason);
  }
}

}  // namespace pinemoth::chrome
