// Throughput of the main road's pure logic: a 20 MB GraphQL body of 5 000 media objects through
// the JSON parse (whole, and filtered to what the reel parser reads) and the reel parser, set
// against nlohmann's plain parse of the same text, and
// 100 000 stored-reel rows through validation and classification. First, the body's whole way
// from the DevTools protocol message to the reel records, with the memory it takes at its peak:
// a child process plays Chrome and hands the body over a WebSocket, as Chrome does.
//
//   pinemoth_bench [media objects]     5 000 by default (20 MB); 50 000 make a body of 200 MB
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "chrome/devtools_client.hpp"
#include "chrome/devtools_connection.hpp"
#include "collection/graphql_parser.hpp"
#include "common/console.hpp"
#include "common/json_form.hpp"
#include "free_core/free_validation.hpp"

namespace {

using pinemoth::common::Json;
constexpr double kNow = 1'700'000'000.0;

// Best wall time of `runs` runs, in seconds.
double best_of(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// One media object as the Reels feed delivers it: the read fields among many that are not read.
Json media_object(int i) {
  Json candidates = Json::array();
  for (int c = 0; c < 24; ++c) {
    candidates.push_back({{"width", 1080 - c * 40},
                          {"height", 1920 - c * 70},
                          {"url", "https://scontent.cdninstagram.test/v/t51.29350-15/" + std::to_string(i) +
                                      "_" + std::to_string(c) + "_n.jpg?stp=dst-jpg_e35&_nc_ht=scontent&_nc_cat=1&oh=00_AfB"}});
  }
  Json media = {
      {"code", "C" + std::to_string(1000000 + i)},
      {"pk", std::to_string(3300000000000000000LL + i)},
      {"id", std::to_string(3300000000000000000LL + i) + "_42"},
      {"taken_at", static_cast<long long>(kNow) - (i % 300) * 1800},
      {"media_type", 2},
      {"product_type", "clips"},
      {"user", {{"pk", std::to_string(42 + i % 50)}, {"username", "creator." + std::to_string(i % 50)},
                {"full_name", "Creator Number " + std::to_string(i % 50)}, {"is_verified", i % 7 == 0},
                {"profile_pic_url", "https://scontent.cdninstagram.test/v/t51.2885-19/profile_" + std::to_string(i) + ".jpg"}}},
      {"like_count", 100 + (i * 37) % 90000},
      {"comment_count", (i * 13) % 4000},
      {"media_repost_count", (i * 7) % 500},
      {"play_count", i * 1000},
      {"has_audio", i % 5 != 0},
      {"caption", {{"pk", std::to_string(i)}, {"text", "Reel number " + std::to_string(i) + " #reels #explore #fyp"},
                   {"created_at", static_cast<long long>(kNow)}}},
      {"image_versions2", {{"candidates", candidates}}},
      {"video_versions", Json::array({{{"type", 101}, {"width", 720}, {"height", 1280},
                                       {"url", "https://scontent.cdninstagram.test/o1/v/t16/f2/m86/" + std::to_string(i) + ".mp4?efg=eyJ2ZW5jb2RlX3RhZyI6InhwdnM"}}})},
      {"clips_metadata", {{"music_info", nullptr}, {"original_sound_info", {{"audio_asset_id", std::to_string(i)},
                            {"original_audio_title", "Original audio"}, {"should_mute_audio", false}}}}},
  };
  if (i % 10 == 0) {
    // Now and then a carousel with media objects of its own.
    Json inner = {{"code", "K" + std::to_string(i)}, {"user", media["user"]}, {"taken_at", kNow - 60}, {"like_count", 3}};
    media["carousel_media"] = Json::array({inner});
  }
  return media;
}

std::string synthetic_body(int media_count) {
  Json edges = Json::array();
  for (int i = 0; i < media_count; ++i) {
    edges.push_back({{"node", {{"__typename", "XDTClipsItem"}, {"media", media_object(i)}}}, {"cursor", std::to_string(i)}});
  }
  Json body = {{"data", {{"xdt_api__v1__clips__home__connection_v2",
                          {{"edges", edges}, {"page_info", {{"has_next_page", true}, {"end_cursor", "x"}}}}}}},
               {"extensions", {{"is_final", true}}}};
  return body.dump();
}

Json stored_rows(int count) {
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string code = "R" + std::to_string(i % (count - count / 20));  // 5% repeats
    rows.push_back({{"id", i + 1}, {"shortcode", code}, {"url", "https://www.instagram.com/reels/" + code + "/"},
                    {"username", "creator"}, {"caption", "caption text"},
                    {"taken_at", std::to_string(static_cast<long long>(kNow) - (i % 400) * 1800)},
                    {"likes", (i * 37) % 90000}, {"comments", (i * 13) % 4000}, {"reposts", (i * 7) % 500},
                    {"collection_method", "reels_feed"}, {"collector_name", "main"},
                    {"collected_at", "2023-11-14 22:13:20"}, {"raw_json", "{}"}});
  }
  return rows;
}

// A line of /proc/self/status ("VmRSS", "VmHWM"), in bytes.
std::size_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

// Lets the peak resident size start again from the current one.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

namespace beast = boost::beast;
using tcp = boost::asio::ip::tcp;

// The child's side: a DevTools endpoint whose one tab holds `body` as a response body, sent in one
// protocol message as Chrome sends it (a JSON string inside the reply).
[[noreturn]] void serve_body(tcp::acceptor& acceptor, const std::string& body) {
  const std::string escaped = Json(body).dump();
  const int port = acceptor.local_endpoint().port();
  try {
    for (;;) {
      tcp::socket socket(acceptor.get_executor());
      acceptor.accept(socket);
      beast::flat_buffer buffer;
      beast::http::request<beast::http::string_body> request;
      beast::http::read(socket, buffer, request);
      if (!beast::websocket::is_upgrade(request)) {
        beast::http::response<beast::http::string_body> answer{beast::http::status::ok, 11};
        answer.body() = R"({"webSocketDebuggerUrl": "ws://127.0.0.1:)" + std::to_string(port) + R"(/devtools/browser/b"})";
        answer.prepare_payload();
        beast::http::write(socket, answer);
        continue;
      }
      beast::websocket::stream<tcp::socket> ws(std::move(socket));
      ws.accept(request);
      ws.auto_fragment(false);  // Chrome sends each message as one frame
      for (;;) {
        beast::flat_buffer message;
        ws.read(message);
        const Json command = Json::parse(beast::buffers_to_string(message.data()));
        std::string reply = R"({"id": )" + command["id"].dump() + R"(, "result": {)";
        if (command["method"] == "Network.getResponseBody") reply += R"("base64Encoded": false, "body": )" + escaped;
        reply += "}}";
        ws.write(boost::asio::buffer(reply));
      }
    }
  } catch (const std::exception&) {
  }
  std::_Exit(0);
}

// The parent's side: one Response read and parsed into reel records, with the peak memory it took.
void measure_body_path(std::size_t body_size, int port) {
  malloc_trim(0);
  auto connection = pinemoth::chrome::Connection::open("http://127.0.0.1:" + std::to_string(port),
                                                         std::chrono::milliseconds(600000));
  pinemoth::chrome::Response response(connection, "session", "request", "https://www.instagram.test/graphql/query");
  pinemoth::common::ConsoleCapture quiet;
  pinemoth::collection::GraphQLParser parser(168);
  parser.wall_clock = [] { return kNow; };
  malloc_trim(0);
  const std::size_t before = status_bytes("VmRSS");
  reset_peak();
  const auto start = std::chrono::steady_clock::now();
  std::size_t records = 0;
  {
    const Json body = response.json(pinemoth::collection::GraphQLParser::body_filter());
    records = parser.parse(body).size();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::size_t peak = status_bytes("VmHWM") - before;
  std::printf("body path (message in, %zu records out) %6.1f MB/s  (%.3f s)\n", records, body_size / 1e6 / seconds,
              seconds);
  std::printf("  peak memory above the start          %8.1f MB  = %.2f x the body\n", peak / 1e6,
              static_cast<double>(peak) / static_cast<double>(body_size));
  connection->close();
}

void bench_body_path(int media_count) {
  boost::asio::io_context io;
  tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  std::size_t body_size = 0;
  pid_t child = 0;
  {
    const std::string body = synthetic_body(media_count);
    body_size = body.size();
    std::fflush(stdout);
    child = fork();
    if (child == 0) serve_body(acceptor, body);
  }
  measure_body_path(body_size, acceptor.local_endpoint().port());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int media_count = argc > 1 ? std::atoi(argv[1]) : 5000;
  bench_body_path(media_count);

  const std::string text = synthetic_body(media_count);
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  {
    // The parsed value: what the reel parser reads of the body, beside the whole tree.
    const auto grown_by = [&](const pinemoth::common::JsonParseFilter& keep) {
      malloc_trim(0);
      const std::size_t before = status_bytes("VmRSS");
      const Json value = pinemoth::common::parse_json_text(text, pinemoth::common::MAX_NETWORK_JSON_DEPTH, keep);
      return static_cast<double>(status_bytes("VmRSS") - before);
    };
    const double kept = grown_by(pinemoth::collection::GraphQLParser::body_filter());
    const double whole = grown_by(nullptr);
    std::printf("  of which the parsed value            %8.1f MB  = %.2f x the body (the whole tree: %.2f x)\n",
                kept / 1e6, kept / static_cast<double>(text.size()), whole / static_cast<double>(text.size()));
  }
  std::printf("GraphQL body: %.1f MB, %d media objects (and %d nested in carousels)\n", megabytes, media_count,
              media_count / 10);

  const double plain = best_of(5, [&] { const auto plain_value = nlohmann::json::parse(text); });
  const double plain_ordered = best_of(5, [&] { const auto plain_value = Json::parse(text); });
  const double bounded_whole = best_of(5, [&] {
    const auto whole_value = pinemoth::common::parse_json_text(text, pinemoth::common::MAX_NETWORK_JSON_DEPTH);
  });
  Json decoded;
  const double bounded_parse = best_of(5, [&] {
    decoded = pinemoth::common::parse_json_text(text, pinemoth::common::MAX_NETWORK_JSON_DEPTH,
                                                pinemoth::collection::GraphQLParser::body_filter());
  });
  std::size_t records = 0;
  const double walk = best_of(5, [&] {
    pinemoth::common::ConsoleCapture quiet;  // 11 000 console lines, kept in memory
    pinemoth::collection::GraphQLParser parser(168);
    parser.wall_clock = [] { return kNow; };
    records = parser.parse(decoded).size();
  });
  const double ours = bounded_parse + walk;
  std::printf("nlohmann::json::parse (plain)       %8.1f MB/s  (%.3f s)\n", megabytes / plain, plain);
  std::printf("ordered_json::parse (plain)         %8.1f MB/s  (%.3f s)\n", megabytes / plain_ordered, plain_ordered);
  std::printf("bounded ordered parse (whole tree)   %8.1f MB/s  (%.3f s) = %.2f of the plain ordered parse's speed\n",
              megabytes / bounded_whole, bounded_whole, plain_ordered / bounded_whole);
  std::printf("bounded filtered parse              %8.1f MB/s  (%.3f s) = %.2f of the plain ordered parse's speed\n",
              megabytes / bounded_parse, bounded_parse, plain_ordered / bounded_parse);
  std::printf("GraphQLParser.parse (walk)          %8.1f MB/s  (%.3f s, %zu records)\n", megabytes / walk, walk, records);
  std::printf("bounded parse + walk                %8.1f MB/s  = %.2f of the plain parse's speed\n", megabytes / ours,
              plain / ours);

  const int row_count = 100000;
  const Json rows = stored_rows(row_count);
  // The results are kept past the timing, so that freeing them is timed on its own.
  std::vector<std::pair<Json, Json>> kept;
  kept.reserve(5);
  const double validation = best_of(5, [&] {
    kept.push_back(pinemoth::free_core::validate_and_classify(rows, 168, kNow));
  });
  const std::size_t ranked = kept.front().first.size();
  const double freeing = best_of(5, [&] {
    auto results = std::move(kept.back());
    kept.pop_back();
  });
  std::printf("validate_and_classify of %d rows  %8.0f rows/s  (%.3f s, %zu ranked; freeing them %.3f s more)\n",
              row_count, row_count / validation, validation, ranked, freeing);
  return 0;
}
