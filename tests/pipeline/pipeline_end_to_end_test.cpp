// The whole pipeline with nothing substituted: the real Chrome manager starting Debian's Chromium,
// the real session, collector and parser against the local stand-in for Instagram, the real
// database and the real validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "chrome/local_http.hpp"
#include "common/console.hpp"
#include "common/web_origin.hpp"
#include "free_core/account_validation.hpp"
#include "common/cancellation.hpp"
#include "free_core/free_database.hpp"
#include "pipeline/pipeline_runner.hpp"
#include "platform/process.hpp"
#include "support/chromium_instance.hpp"
#include "support/environment.hpp"
#include "support/eventually.hpp"
#include "support/instagram_standin.hpp"
#include "support/own_display.hpp"
#include "support/processes.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::pipeline {
namespace {

using pinemoth::test::InstagramStandin;
using pinemoth::test::standin_body;
using pinemoth::test::standin_media;
using Log = std::vector<std::string>;


// Short pauses keep the tests quick, while loading a page may still take 15 seconds. That leaves
// room for the test that kills Chromium 1.5 seconds after the first request: the page is still
// loading then, so the failure comes from the loss and not from a timeout.
collection::NavigatorTimings quick_timings() {
  collection::NavigatorTimings timings;
  timings.graphql_wait = 0.6;
  timings.navigation_timeout_ms = 15000;
  timings.readiness_timeout_ms = 15000;
  timings.settle_pause = std::chrono::milliseconds(100);
  return timings;
}

Json last_run_record(FreeDatabase& db) {
  return db.connect().query("SELECT * FROM free_collection_runs ORDER BY id DESC LIMIT 1").at(0);
}

// Keeps the order of the rows, so that a ranking can be compared as one list.
Json shortcodes(const Json& rows) {
  Json codes = Json::array();
  for (const auto& row : rows) codes.push_back(row["shortcode"]);
  return codes;
}

// One pipeline over one account, as the window's worker builds it, with short waits.
class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    common::clear_stop();
    common::set_instagram_origin(standin.origin());
  }
  ~EndToEnd() override {
    common::clear_stop();
    // Ends a Chromium that a failed run left behind. The profile lies in this test's temporary
    // folder, so other browsers do not match; it is empty if the test did not call run.
    if (!profile.empty()) pinemoth::test::end_chromium_of_profile(profile);
  }

  Json run(int port, int max_reels = 10) { return run_into(db, port, max_reels); }
  Json run_into(FreeDatabase& into, int port, int max_reels) {
    browser = {{"name", "Pinemoth Free Chrome"}, {"debug_port", port}, {"profile_path", "chrome_profile/Chrome_Free"}};
    profile = std::filesystem::weakly_canonical(dir.path()) / "chrome_profile" / "Chrome_Free";
    FreeCollectorRunner collector(into, nullptr, default_chrome_manager_factory(), default_chrome_session_factory(),
                                  default_account_collector_factory(quick_timings()));
    FreePipelineRunner pipeline(collector);
    const Json accounts = Json::array({free_core::validate_instagram_account("reels.demo", max_reels).second});
    return pipeline.run(accounts, browser, chrome, dir.path(),
                        [this](const std::string& text) {
                          progress.push_back(text);
                          if (on_progress) on_progress(text);
                        });
  }

  InstagramStandin standin;
  pinemoth::test::TempDir dir;
  FreeDatabase db{dir / "data" / "free_reels.db"};
  Json browser;
  std::string chrome = pinemoth::test::chromium_launcher();
  std::filesystem::path profile;
  Log progress;
  std::function<void(const std::string&)> on_progress;
  common::ConsoleCapture console;
};

TEST_F(EndToEnd, CollectsValidatesRanksAndClosesTheChromeItStarted) {
  // Six entries with five shortcodes, since aaa comes in both bodies. The one of 200 hours is over
  // the 168-hour limit and is not counted either, which leaves the 4 reels that the record
  // reports.
  standin.set_graphql_bodies({
      standin_body({standin_media("bbb", 2, 900), standin_media("aaa", 1, 500), standin_media("old", 200, 5000),
                    standin_media("ccc", 5, 500)}),
      standin_body({standin_media("ddd", 3, 100), standin_media("aaa", 1, 500)}),
  });
  const Json result = run(pinemoth::test::free_port());

  EXPECT_EQ(result["status"], "done") << result.dump();
  EXPECT_EQ(result["message"], "Free pipeline completed successfully.");
  EXPECT_EQ(progress, (Log{"Stage 1/4: Collection started", "Starting Chrome", "Collecting account: reels.demo",
                           "Stage 2/4: Validation and basic classification",
                           "Stage 3/4: Basic classification completed", "Stage 4/4: Final results are ready"}));
  // Mean of likes, comments and reposts; a tie goes to the newer reel; the 200-hour reel is gone.
  const Json results = db.get_results();
  // bbb leads with 900 and ddd is last with 100; aaa and ccc tie at 500, and aaa is 1 hour old
  // against 5.
  EXPECT_EQ(shortcodes(results), Json::parse(R"(["bbb", "aaa", "ccc", "ddd"])"));
  // The three counts of bbb add up to 999, so the score is 333.
  EXPECT_DOUBLE_EQ(results[0]["free_score"].get<double>(), (900 + 90 + 9) / 3.0);
  EXPECT_EQ(results[0]["url"], standin.origin() + "/reels/bbb/");
  EXPECT_EQ(results[0]["collection_method"], "reels_feed");

  const Json record = last_run_record(db);
  EXPECT_EQ(record["status"], "done");
  EXPECT_EQ(record["reel_count"], result["collection"]["count"]);
  EXPECT_EQ(record["reel_count"], 4);
  EXPECT_FALSE(record["finished_at"].is_null());
  // The skip returns from the test, so it stands after the checks that hold under Wine too and
  // leaves out the closing of Chrome alone.
  if (pinemoth::test::under_wine()) GTEST_SKIP() << pinemoth::test::unclosable_under_wine;
  // The processes need a moment to exit after the run has returned, so the list is polled until it
  // is empty.
  EXPECT_TRUE(pinemoth::test::eventually([&] { return pinemoth::test::processes_with_argument(profile.string()).empty(); }))
      << "the Chrome this run started is still running";
}

TEST_F(EndToEnd, LeavesAChromeThatWasAlreadyRunningOpen) {
  // Listens on its debugging port before the run begins, so the run attaches to it and must not
  // close it.
  pinemoth::test::ChromiumInstance running;
  standin.set_graphql_bodies({standin_body({standin_media("aaa", 1, 500)})});
  const Json result = run(running.port());
  EXPECT_EQ(result["status"], "done") << result.dump();
  EXPECT_EQ(chrome::http_get("127.0.0.1", running.port(), "/json/version", std::chrono::seconds(5)).status, 200);
  EXPECT_FALSE(running.live_processes().empty());
}

// A Chrome left open with the Reels tab of an earlier run, scrolled to its end (its window was
// force-closed): a later run loads the feed anew and collects what a fresh Chrome does.
TEST_F(EndToEnd, ReusesAChromeLeftOpenWithItsReelsTabScrolled) {
  pinemoth::test::ChromiumInstance left_open;
  InstagramStandin::Options options;
  options.feed_restarts_on_load = true;
  InstagramStandin feed(options);
  common::set_instagram_origin(feed.origin());
  std::vector<Json> bodies;
  for (int b = 0; b < 3; ++b) {
    std::vector<Json> media;
    // Numbers run on across the bodies, from r0 to r29 in the last one, so there are 30 different
    // reels. The limit of 50 in the runs below does not cut them short.
    for (int i = 0; i < 10; ++i) media.push_back(standin_media("r" + std::to_string(10 * b + i), 1, 100 + i));
    bodies.push_back(standin_body(media));
  }
  feed.set_graphql_bodies(bodies);

  const Json earlier = run(left_open.port(), 50);
  ASSERT_EQ(earlier["collection"]["count"], 30) << earlier.dump();
  pinemoth::test::TempDir later_dir;
  // A second, empty database: its 30 reels can come from the later run alone and not from rows
  // stored earlier.
  FreeDatabase later_db{later_dir / "free_reels.db"};
  const Json later = run_into(later_db, left_open.port(), 50);
  EXPECT_EQ(later["collection"]["count"], 30) << later.dump();
  EXPECT_EQ(later_db.get_reels().size(), 30u);
}

// Bodies of two fresh reels each, for a feed that keeps giving.
std::vector<Json> endless_feed(int bodies) {
  std::vector<Json> feed;
  // Body i holds the reels 2i and 2i + 1, so body 3 has r6 and r7. The 40 bodies used below give
  // 80 reels, more than the limit of 50, so the feed does not run out before the test steps in.
  for (int i = 0; i < bodies; ++i) {
    feed.push_back(standin_body({standin_media("r" + std::to_string(2 * i), 1, 100 + i),
                                 standin_media("r" + std::to_string(2 * i + 1), 1, 200 + i)}));
  }
  return feed;
}

// Runs `action` on another thread once the stand-in has answered `requests` GraphQL requests.
class AfterRequests {
 public:
  AfterRequests(const InstagramStandin& standin, int requests, std::function<void()> action)
      : thread_([&standin, requests, action = std::move(action), this] {
          // The test's end (done_) ends the wait too; the limit is only a backstop.
          (void)pinemoth::test::eventually([&] { return done_ || standin.graphql_requests() >= requests; },
                                           std::chrono::minutes(10));
          if (!done_) action();
        }) {}
  ~AfterRequests() {
    done_ = true;
    thread_.join();
  }

 private:
  // Must stay declared before thread_: members are initialised in this order, and the thread reads
  // the flag as soon as it starts.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(EndToEnd, StopFromAnotherThreadKeepsTheReelsSoFar) {
  standin.set_graphql_bodies(endless_feed(40));
  Json result;
  {
    // The inner scope ends the helper before the checks, also when run throws.
    AfterRequests stop(standin, 3, [] { common::request_stop(); });
    result = run(pinemoth::test::free_port(), 50);
  }
  EXPECT_EQ(result["status"], "stopped") << result.dump();
  EXPECT_EQ(result["message"], "Collection interrupted");
  // A stopped run goes no further than collection, so there is no validation result.
  EXPECT_TRUE(result["validation"].is_null());
  const auto stored = db.get_reels().size();
  // By the third request two bodies of two reels have been delivered, hence at least 4. The exact
  // number depends on when the stop is noticed, so the count is compared with the stored rows.
  EXPECT_GE(stored, 4u);
  EXPECT_EQ(result["collection"]["count"], stored);
  EXPECT_EQ(last_run_record(db)["status"], "stopped");
  if (pinemoth::test::under_wine()) GTEST_SKIP() << pinemoth::test::unclosable_under_wine;
  EXPECT_TRUE(pinemoth::test::eventually([&] { return pinemoth::test::processes_with_argument(profile.string()).empty(); }));
}

// Users cover or minimise the dedicated Chrome during a run. Chromium stops rendering a page that
// is hidden (its animation frames wait, and with them its scroll events and observers), and the
// stand-in's feed, like Instagram's, fetches more only on its scroll events. A windowed Chromium on
// a display of the test's own with a window manager, hidden once the feed has answered twice,
// still collects the whole feed.
TEST_F(EndToEnd, ChromeCoveredOrMinimisedMidRunCollectsWhatAVisibleOneDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "the window manager, xdotool and the covering window are Linux programs on an X display of "
                  "the test's own, and the Windows build has no windowed Chromium there";
#endif
  const pinemoth::test::OwnDisplay display(pinemoth::test::OwnDisplay::Desktop::with_window_manager);
  if (!display.ready()) GTEST_SKIP() << display.missing() << " is not available";
  chrome = pinemoth::test::windowed_chromium_launcher();
  pinemoth::test::write_file(dir / "cover.tcl", "wm title . Cover\nwm geometry . 1024x768+0+0\nwm attributes . -topmost 1\n");
  std::unique_ptr<platform::ChildProcess> cover;
  const struct {
    const char* name;
    std::function<int()> hide;  // the exit status of the xdotool that saw it done
  } cases[] = {
      {"minimised",
       [] {
         return pinemoth::test::xdotool(
             {"search", "--sync", "--onlyvisible", "--class", "chromium", "windowminimize", "--sync", "%@"});
       }},
      {"covered by another window",
       [&] {
         cover = platform::start_process({"wish8.6", (dir / "cover.tcl").string()});
         return pinemoth::test::xdotool({"search", "--sync", "--onlyvisible", "--name", "^Cover$"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstagramStandin feed;
    common::set_instagram_origin(feed.origin());
    std::vector<Json> bodies;
    for (int b = 0; b < 10; ++b) {
      std::vector<Json> media;
      for (int i = 0; i < 3; ++i) media.push_back(standin_media("m" + std::to_string(3 * b + i), 1, 100 + 3 * b + i));
      bodies.push_back(standin_body(media));
    }
    feed.set_graphql_bodies(bodies);
    pinemoth::test::TempDir data;
    FreeDatabase into{data / "free_reels.db"};
    int hidden = -2;
    Json result;
    {
      AfterRequests hide(feed, 2, [&] { hidden = c.hide(); });
      result = run_into(into, pinemoth::test::free_port(), 50);
    }
    if (cover) cover->terminate();
    cover.reset();
    ASSERT_EQ(hidden, 0) << "the window was not hidden";
    EXPECT_EQ(result["status"], "done") << result.dump();
    EXPECT_EQ(result["collection"]["count"], 30);
    EXPECT_EQ(into.get_reels().size(), 30u);
  }
}

// A browser that dies is no exhausted feed: the reels read before are stored, and the run fails
// with the loss as its cause.
TEST_F(EndToEnd, ChromiumKilledDuringTheScrollLoop) {
  standin.set_graphql_bodies(endless_feed(40));
  Json result;
  std::string failure;
  {
    // run_into sets profile before it starts Chromium, so by the third request the path names the
    // browser to end.
    AfterRequests kill(standin, 3, [this] { pinemoth::test::end_chromium_of_profile(profile); });
    try {
      result = run(pinemoth::test::free_port(), 50);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  ASSERT_NE(failure, "") << "the run ended as " << result.dump();
  EXPECT_NE(failure.find("was lost"), std::string::npos) << failure;
  const Json record = last_run_record(db);
  EXPECT_FALSE(record["finished_at"].is_null()) << "the run record is closed";
  EXPECT_EQ(record["status"], "error");
  // The record must hold the same text that the caller gets.
  EXPECT_EQ(record["message"], failure);
  EXPECT_GE(db.get_reels().size(), 4u);
  EXPECT_EQ(record["reel_count"], db.get_reels().size());
  EXPECT_TRUE(db.get_results().empty()) << "a failed run is not validated";
}

// The same while the feed opens, after its first body was read: that body's reels are stored.
TEST_F(EndToEnd, ChromiumKilledWhileTheFeedOpens) {
  InstagramStandin::Options options;
  options.document = InstagramStandin::Document::stalled_script;  // the page never finishes loading
  InstagramStandin opening(options);
  common::set_instagram_origin(opening.origin());
  opening.set_graphql_bodies({standin_body({standin_media("aaa", 1, 500), standin_media("bbb", 2, 300)})});
  std::string failure;
  {
    AfterRequests kill(opening, 1, [this] {
      // Once its body is read, while the page still opens.
      (void)pinemoth::test::eventually([this] {
        const auto lines = console.lines();
        return std::find(lines.begin(), lines.end(), "TOTAL REELS: 2") != lines.end();
      }, std::chrono::seconds(20));
      pinemoth::test::end_chromium_of_profile(profile);
    });
    try {
      run(pinemoth::test::free_port(), 50);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  EXPECT_NE(failure.find("Instagram Reels page could not be opened"), std::string::npos) << failure;
  EXPECT_NE(failure.find("was lost"), std::string::npos) << failure;
  const auto lines = console.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GRAPHQL: 1"), lines.end());
  const Json record = last_run_record(db);
  EXPECT_EQ(record["status"], "error");
  EXPECT_EQ(record["message"], failure);
  EXPECT_EQ(db.get_reels().size(), 2u);
  EXPECT_EQ(record["reel_count"], 2);
}

TEST_F(EndToEnd, StandinGoingAwayMidRun) {
  // Held by pointer so that it can be destroyed while the run is still using it.
  auto feed = std::make_unique<InstagramStandin>();
  common::set_instagram_origin(feed->origin());
  feed->set_graphql_bodies(endless_feed(40));
  Json result;
  std::string failure;
  {
    AfterRequests away(*feed, 3, [&feed] { feed.reset(); });
    try {
      result = run(pinemoth::test::free_port(), 50);
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  const Json record = last_run_record(db);
  EXPECT_FALSE(record["finished_at"].is_null());
  EXPECT_EQ(record["reel_count"], db.get_reels().size());
  // A feed that stops answering may look finished or may fail the run, depending on the moment, so
  // both ends are accepted. In either case the record must be closed and agree with the stored
  // rows.
  if (failure.empty()) {
    EXPECT_EQ(result["status"], "done") << result.dump();
    EXPECT_GE(db.get_results().size(), 4u);
  } else {
    EXPECT_EQ(record["status"], "error");
    EXPECT_EQ(record["message"], failure);
  }
}

TEST_F(EndToEnd, DatabaseLockedWhileTheReelsAreStored) {
  standin.set_graphql_bodies({standin_body({standin_media("aaa", 1, 500), standin_media("bbb", 2, 300)})});
  std::thread holder;
  std::atomic<bool> holding{false};
  on_progress = [&](const std::string& text) {
    // rfind from position 0 tests for the prefix. The text comes once for the single account,
    // after the run record was opened and before reels are stored, so the lock meets the storing.
    if (text.rfind("Collecting account: ", 0) != 0) return;
    holder = std::thread([&] {
      auto connection = db.connect();
      // Takes the write lock at once; a plain BEGIN would wait until the first write.
      connection.execute("BEGIN IMMEDIATE");
      // The hook spins until this is set, so collecting does not go on before the lock is held.
      holding = true;
      std::this_thread::sleep_for(std::chrono::seconds(4));
      connection.execute("ROLLBACK");
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  const auto started = std::chrono::steady_clock::now();
  Json result;
  std::string failure;
  try {
    // The limit equals the two reels in the feed.
    result = run(pinemoth::test::free_port(), 2);
  } catch (const std::exception& e) {
    failure = e.what();  // e.g. "database is locked" without a busy timeout
  }
  // Joined before the assertion below can return, because destroying a joinable thread ends the
  // program. It is not joinable if the progress text did not come.
  if (holder.joinable()) holder.join();
  ASSERT_EQ(failure, "");
  EXPECT_EQ(result["status"], "done") << result.dump();
  EXPECT_EQ(db.get_reels().size(), 2u);
  EXPECT_EQ(last_run_record(db)["reel_count"], 2);
  // The holder sleeps four seconds and has been joined, so a shorter time would mean that the lock
  // was not taken.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

}  // namespace
}  // namespace pinemoth::pipeline
