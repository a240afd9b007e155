/*
 * Runs a blocking HTTP GET against a local server and checks that a reply comes back as a value
 * whatever its status, while a refused, malformed or unfinished exchange becomes an HttpError that
 * holds the full address.
 */
#include "chrome/local_http.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "chrome/local_test_server.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using test::LocalTestServer;
using test::TestReply;

TEST(HttpGet, ReturnsStatusAndBodyOfAnyReply) {
  LocalTestServer server;
  server.route("/json", TestReply::of(200, "application/json", "[]"));
  server.route("/gone", TestReply::of(410, "text/plain", "gone"));

  const HttpReply ok = http_get("127.0.0.1", server.port(), "/json", 2000ms);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "[]");
  const HttpReply gone = http_get("127.0.0.1", server.port(), "/gone", 2000ms);
  EXPECT_EQ(gone.status, 410);
  EXPECT_EQ(gone.body, "gone");
}

TEST(HttpGet, FailuresAreErrorsNamingTheAddress) {
  LocalTestServer server;
  server.route("/garbage", TestReply::bytes("this is no HTTP\r\n\r\n"));
  // The body has 7 bytes but 100007 are announced and the connection stays open, so only the 500ms
  // limit can end the read.
  server.route("/slow", TestReply::unfinished("partial"));
  const int closed_port = test::free_port();

  struct Case {
    const char* name;
    int port;
    const char* target;
    const char* reason;
  } cases[] = {
      {"refused", closed_port, "/json", "refused"},
      {"malformed", server.port(), "/garbage", ""},
      {"never finishes", server.port(), "/slow", "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    try {
      http_get("127.0.0.1", c.port, c.target, 500ms);
      ADD_FAILURE() << "no error";
    } catch (const HttpError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find("http://127.0.0.1:" + std::to_string(c.port) + c.target),
                std::string::npos) << text;
      // An empty reason is found in every text, so the malformed case checks only the address.
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
    // Leaves room above the 500ms limit for a slow machine, yet catches a read that ignores it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  }
}

}  // namespace
}  // namespace pinemoth::chrome
