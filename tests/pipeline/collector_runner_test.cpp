/*
 * Drives FreeCollectorRunner through whole runs with fake Chrome parts and a real SQLite file in a
 * temporary folder. A shared RunScript tells the fakes what to return, where to fail and which
 * hook to call, and logs their calls in order. The tests then compare four things: the returned
 * JSON or the exception, the row in free_collection_runs, the call log, and last_status. The stop
 * signal lives outside the runner and the fixture, so a test that leaves it raised has to clear
 * it. Browser normalisation and the maximum reel age are checked without a run.
 */
#include "pipeline/collector_runner.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <optional>

#include "common/cancellation.hpp"
#include "free_core/free_database.hpp"
#include "pipeline/run_fakes.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::pipeline {
namespace {

using test::fake_reels;
using test::fake_runner;
using test::RunScript;
using Log = std::vector<std::string>;

// One word serves as name and username, so scripts and expected logs can refer to an account by
// it. There is no output_folder here, which the output folder test relies on.
Json account(const std::string& name) {
  return {{"name", name}, {"instagram_username", name}, {"max_reels", 10}};
}

// Gives null when no row has the id.
Json run_record(FreeDatabase& db, int64_t id) {
  auto connection = db.connect();
  for (const auto& row : connection.query("SELECT * FROM free_collection_runs")) {
    if (row["id"] == id) return row;
  }
  return nullptr;
}

// For runs that throw and so return no run_id. at(0) throws on an empty table, so a run that left
// no record fails the test.
Json last_run_record(FreeDatabase& db) {
  auto connection = db.connect();
  return connection.query("SELECT * FROM free_collection_runs ORDER BY id DESC LIMIT 1").at(0);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder,
// database and script. `dir` must stay declared before `db`: the path is built from it, and
// members are destroyed in reverse order.
class CollectionRun : public ::testing::Test {
 protected:
  pinemoth::test::TempDir dir;
  FreeDatabase db{dir / "data" / "free_reels.db"};
  std::shared_ptr<RunScript> script = std::make_shared<RunScript>();
  std::vector<std::string> progress;
  ProgressCallback callback = [this](const std::string& text) { progress.push_back(text); };
  const Json browser = {{"name", "Test Chrome"}, {"debug_port", 9555}, {"profile_path", "chrome_profile/Chrome_Free"}};
  int64_t now = static_cast<int64_t>(std::time(nullptr));
};

TEST_F(CollectionRun, EmptyAccountListStillStartsAndAttaches) {
  auto runner = fake_runner(db, script);
  const Json result = runner.run(Json::array(), browser, "chrome", dir.path(), callback);
  // The id is known only after the run, so it is copied from the result; looking up the record by
  // it below proves that it is a real one.
  EXPECT_EQ(result.dump(), Json({{"run_id", result["run_id"]}, {"status", "done"}, {"count", 0},
                                 {"message", "Collection completed"}}).dump());
  EXPECT_EQ(progress, (Log{"Starting Chrome"}));
  // The session is closed before Chrome is, and both happen although there was nothing to collect.
  EXPECT_EQ(script->log, (Log{"start_chrome", "connect", "close", "close_chrome"}));
  const Json record = run_record(db, result["run_id"]);
  EXPECT_EQ(record["status"], "done");
  EXPECT_EQ(record["reel_count"], 0);
  EXPECT_EQ(record["message"], "Collection completed");
  EXPECT_FALSE(record["finished_at"].is_null());
  EXPECT_EQ(runner.last_status, "done");
}

TEST_F(CollectionRun, ChromeThatDoesNotStartIsRecordedAndRaised) {
  script->chrome_starts = false;
  auto runner = fake_runner(db, script);
  try {
    runner.run(Json::array({account("a")}), browser, "chrome", dir.path(), callback);
    // FAIL() returns from the test, so the checks after the catch block run only when the expected
    // error was raised.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Chrome failed to start or connect to its debugging port.");
  }
  EXPECT_EQ(script->log, (Log{"start_chrome", "close_chrome"}));  // no session yet, so no close
  const Json record = last_run_record(db);
  EXPECT_EQ(record["status"], "error");
  EXPECT_EQ(record["reel_count"], 0);
  EXPECT_EQ(record["message"], "Chrome failed to start or connect to its debugging port.");
  EXPECT_EQ(runner.last_status, "error");
}

TEST_F(CollectionRun, FailureInTheSecondAccountKeepsTheFirstAccountsRows) {
  script->reels["first"] = fake_reels("first", 12, now);
  // The hook throws inside the second account's collection, when the first account's 12 reels are
  // already stored. The record must count those 12 although the run ends as an error.
  script->during_collect["second"] = [] { throw std::runtime_error("Instagram Reels page could not be opened"); };
  auto runner = fake_runner(db, script);
  EXPECT_THROW(runner.run(Json::array({account("first"), account("second")}), browser, "chrome", dir.path(), callback),
               std::runtime_error);
  const Json record = last_run_record(db);
  EXPECT_EQ(record["status"], "error");
  EXPECT_EQ(record["reel_count"], 12);
  EXPECT_EQ(record["message"], "Instagram Reels page could not be opened");
  EXPECT_EQ(db.get_reels().size(), 12u);
  EXPECT_EQ(script->log.back(), "close_chrome");
}

TEST_F(CollectionRun, StopWhileChromeStartsEndsBeforeTheFirstAccount) {
  // The stop arrives while Chrome starts. The session still connects and closes, but no account is
  // collected, and the message is "Stopped by user", not the "Collection interrupted" of a stop
  // during an account.
  script->during_start = [] { common::request_stop(); };
  auto runner = fake_runner(db, script);
  const Json result = runner.run(Json::array({account("a")}), browser, "chrome", dir.path(), callback);
  EXPECT_EQ(result["status"], "stopped");
  EXPECT_EQ(result["message"], "Stopped by user");
  EXPECT_EQ(result["count"], 0);
  EXPECT_EQ(script->log, (Log{"start_chrome", "connect", "close", "close_chrome"}));
  // The signal outlives the runner; left raised, it could reach code that runs later in this
  // process.
  common::clear_stop();
}

TEST_F(CollectionRun, StopRequestedBeforeTheRunIsDiscarded) {
  common::request_stop();
  auto runner = fake_runner(db, script);
  // The run drops a signal raised before it began, so there is nothing to clear afterwards.
  EXPECT_EQ(runner.run(Json::array({account("a")}), browser, "chrome", dir.path())["status"], "done");
}

TEST_F(CollectionRun, InterruptedAccountKeepsItsReelsAndEndsTheRun) {
  // Two ways to the same end: the collector reports the interruption itself, or it finishes
  // normally and the raised signal is noticed afterwards.
  for (const bool by_flag : {true, false}) {
    SCOPED_TRACE(by_flag ? "collector's flag" : "stop signal after the account");
    // The log grows with every run, so each round needs a fresh script.
    script = std::make_shared<RunScript>();
    // Both rounds share one database, so their reels get different names: "first1", then "first0".
    script->reels["first"] = fake_reels("first" + std::to_string(by_flag), 3, now);
    if (by_flag) script->interrupted["first"] = true;
    else script->during_collect["first"] = [] { common::request_stop(); };
    auto runner = fake_runner(db, script);
    const Json result = runner.run(Json::array({account("first"), account("second")}), browser, "chrome", dir.path());
    EXPECT_EQ(result["status"], "stopped");
    EXPECT_EQ(result["message"], "Collection interrupted");
    EXPECT_EQ(result["count"], 3);
    EXPECT_EQ(std::count(script->log.begin(), script->log.end(), "collect second"), 0);
    EXPECT_EQ(last_run_record(db)["status"], "stopped");
    common::clear_stop();
  }
}

TEST_F(CollectionRun, NullReelsCountAsNone) {
  // A collector may hand back null in place of an array; the run must take it as zero reels and
  // not fail.
  script->reels["a"] = nullptr;
  auto runner = fake_runner(db, script);
  EXPECT_EQ(runner.run(Json::array({account("a")}), browser, "chrome", dir.path())["count"], 0);
}

TEST_F(CollectionRun, AccountLabels) {
  // The label is the name, then the username, then the word "account". An empty name falls through
  // to "reels.demo", a null name without a username gives "account", and the number 7 is turned
  // into text.
  const Json accounts = Json::array({
      {{"name", ""}, {"instagram_username", "reels.demo"}},
      {{"name", nullptr}},
      {{"name", "named"}, {"instagram_username", "other"}},
      {{"name", 7}},
  });
  auto runner = fake_runner(db, script);
  runner.run(accounts, browser, "chrome", dir.path(), callback);
  EXPECT_EQ(progress, (Log{"Starting Chrome", "Collecting account: reels.demo", "Collecting account: account",
                           "Collecting account: named", "Collecting account: 7"}));
}

TEST_F(CollectionRun, AccountsGetAnOutputFolderWithoutChangingTheCallersEntries) {
  Json seen = Json::array();
  FreeCollectorRunner runner(
      db, nullptr, [this](const Json&, const std::string&) { return std::make_unique<test::FakeManager>(script); },
      [this](const Json&) { return std::make_unique<test::FakeSession>(script); },
      [&](const Json& config, ChromeSessionOps&, const collection::ConfigManager& manager) {
        // Keeps a copy of what the collector factory was given, for comparison with the caller's
        // list after the run.
        seen.push_back(config);
        EXPECT_EQ(manager.get_validation_max_reel_age_hours(), 168);
        return std::make_unique<test::FakeCollector>(script, "x");
      });
  const Json accounts = Json::array({account("a"), {{"name", "b"}, {"output_folder", ""}}});
  runner.run(accounts, browser, "chrome", dir.path());
  // Only a missing key is filled with "free"; the empty string given for "b" is a value and stays.
  EXPECT_EQ(seen[0]["output_folder"], "free");
  EXPECT_EQ(seen[1]["output_folder"], "");
  EXPECT_FALSE(accounts[0].contains("output_folder"));
}

TEST_F(CollectionRun, ProgressCallbackThatThrowsFailsTheRun) {
  auto runner = fake_runner(db, script);
  const ProgressCallback throwing = [](const std::string&) { throw std::runtime_error("window gone"); };
  EXPECT_THROW(runner.run(Json::array({account("a")}), browser, "chrome", dir.path(), throwing), std::runtime_error);
  EXPECT_EQ(last_run_record(db)["message"], "window gone");
  // The callback already throws on "Starting Chrome", which is reported before Chrome is started.
  // The manager exists by then, so its clean-up still runs.
  EXPECT_EQ(script->log, (Log{"close_chrome"}));
}

TEST_F(CollectionRun, ConnectFailureIsRecorded) {
  script->connect_fails = true;
  auto runner = fake_runner(db, script);
  EXPECT_THROW(runner.run(Json::array({account("a")}), browser, "chrome", dir.path()), std::runtime_error);
  EXPECT_EQ(last_run_record(db)["message"], "Chrome connection failed after 2 attempts: refused");
  // The session exists once connecting is tried, so it is closed even though the connection
  // failed. Compare the run whose Chrome does not start, where "close" is absent.
  EXPECT_EQ(script->log, (Log{"start_chrome", "connect", "close", "close_chrome"}));
}

TEST_F(CollectionRun, BeginRunFailingStartsNothing) {
  auto runner = fake_runner(db, script);
  // A value set beforehand shows that the failed run leaves last_status untouched, rather than
  // setting it to "error".
  runner.last_status = "done";
  pinemoth::test::write_file(db.db_path(), std::string(4096, 'x'));  // no longer a database
  EXPECT_ANY_THROW(runner.run(Json::array({account("a")}), browser, "chrome", dir.path(), callback));
  EXPECT_TRUE(script->log.empty());
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(runner.last_status, "done");
}

// Runs an action each time a connection of this process opens a database file (not a journal),
// with the number of such opens since it was made: a point between two attempts of an operation
// that opens a connection of its own for each. It stands in front of SQLite's default file layer.
class OnDatabaseOpen {
 public:
  // SQLite takes xOpen as a plain function pointer, so the lambda cannot capture and the state is
  // static. Hence one object at a time: a second one would overwrite the action and the count of
  // the first.
  explicit OnDatabaseOpen(std::function<void(int opens)> action) {
    action_ = std::move(action);
    opens_ = 0;
    real_ = sqlite3_vfs_find(nullptr);
    // The copy keeps all the default layer's other functions and its file size, so the real xOpen
    // can fill the file object that SQLite allocated for the shim.
    shim_ = *real_;
    shim_.zName = "pinemoth-open-hook";
    shim_.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
      // The action runs before the real open, so whatever it releases is already free for the
      // connection being opened.
      if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && action_) action_(++opens_);
      return real_->xOpen(real_, name, file, flags, out_flags);
    };
    // The 1 makes the shim the default, so connections opened from now on pass through it; those
    // already open keep their own layer.
    sqlite3_vfs_register(&shim_, 1);
  }
  ~OnDatabaseOpen() {
    sqlite3_vfs_unregister(&shim_);
    // Names the default again explicitly, since removing the default layer leaves it to SQLite
    // which one follows.
    sqlite3_vfs_register(real_, 1);
    // The action may hold references to the test's local variables, so it must not outlive them.
    action_ = nullptr;
  }
  OnDatabaseOpen(const OnDatabaseOpen&) = delete;
  OnDatabaseOpen& operator=(const OnDatabaseOpen&) = delete;

 private:
  static inline std::function<void(int)> action_;
  static inline int opens_ = 0;
  static inline sqlite3_vfs* real_ = nullptr;
  static inline sqlite3_vfs shim_{};
};

// When closing the run record fails, it is tried once more with the run's first failure (or else
// the close's own), and that failure is what the caller gets; last_status was final before.
TEST_F(CollectionRun, RunRecordThatCannotBeClosedAtFirstIsClosedWithTheOriginalFailure) {
  // The lock begins when Chrome is closed, after both accounts are done, and hits only the closing
  // of the record. The full disk begins in the second account, and so hits the saving of its reels
  // as well.
  enum class Trouble { locked_during_clean_up, disk_full_from_the_second_account };
  struct Case {
    const char* name;
    Trouble trouble;
    const char* account_failure;  // what the second account's collector raises, if anything
    bool freed_before_second_try;
    const char* last_status;
  };
  const Case cases[] = {
      {"locked after a successful run, then freed", Trouble::locked_during_clean_up, nullptr, true, "done"},
      {"locked after a successful run, for good", Trouble::locked_during_clean_up, nullptr, false, "done"},
      {"locked after a failed account, then freed", Trouble::locked_during_clean_up, "boom", true, "error"},
      {"locked after a failed account, for good", Trouble::locked_during_clean_up, "boom", false, "error"},
      {"disk full while storing, then freed", Trouble::disk_full_from_the_second_account, nullptr, true, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.trouble == Trouble::disk_full_from_the_second_account && !pinemoth::test::file_size_can_be_limited) continue;
    pinemoth::test::TempDir case_dir;
    // A wait of 50 ms makes each locked attempt fail quickly.
    FreeDatabase impatient(case_dir / "free_reels.db", std::chrono::milliseconds(50));
    script = std::make_shared<RunScript>();
    script->reels["a"] = fake_reels("a", 2, now);
    script->reels["b"] = fake_reels("b", 3, now);
    auto runner = fake_runner(impatient, script);

    // Empty until a script hook creates them in the middle of the run. Being optional, they can be
    // ended early, from the open hook or after the run.
    std::optional<free_core::SqliteConnection> lock;
    std::optional<pinemoth::test::FileSizeLimit> full_disk;
    std::optional<OnDatabaseOpen> hook;
    // Opens from the start of the trouble to the second try of closing: the first try's, and
    // before it the second account's save for a full disk.
    const int second_try = c.trouble == Trouble::locked_during_clean_up ? 2 : 3;
    auto free_at_second_try = [&](int opens) {
      // With the lock, open 1 is the first try of closing and open 2 the second. With the full
      // disk, open 1 is the save of "b", so the second try is open 3.
      if (opens != second_try || !c.freed_before_second_try) return;
      // Destroying the connection ends its open transaction, and the exclusive lock goes with it.
      lock.reset();
      full_disk.reset();
    };
    std::string status_during_clean_up;
    script->during_collect["b"] = [&] {
      if (c.trouble == Trouble::disk_full_from_the_second_account) {
        hook.emplace(free_at_second_try);
        full_disk.emplace(1);
      }
      if (c.account_failure != nullptr) throw std::runtime_error(c.account_failure);
    };
    script->during_close_chrome = [&] {
      // Read before the record is closed, to show that last_status is settled by then.
      status_during_clean_up = runner.last_status;
      if (c.trouble != Trouble::locked_during_clean_up) return;
      lock.emplace(impatient.db_path(), std::chrono::milliseconds(0));
      lock->execute("BEGIN EXCLUSIVE");
      // Must come after the lock's connection is opened; otherwise that open would count as the
      // first and the release would come one try too early.
      hook.emplace(free_at_second_try);
    };

    std::string raised;
    int raised_code = 0;
    try {
      runner.run(Json::array({account("a"), account("b")}), browser, "chrome", case_dir.path());
      ADD_FAILURE() << "no error";
    } catch (const free_core::DatabaseError& e) {
      raised = e.what();
      // The low byte of an extended SQLite code is its primary code: SQLITE_BUSY_SNAPSHOT is 517,
      // and 517 & 0xff is 5, SQLITE_BUSY.
      raised_code = e.code() & 0xff;
    } catch (const std::exception& e) {
      raised = e.what();
    }
    // The hook goes first, so that the connections opened by the checks below do not trigger it;
    // the lock and the limit must be gone before the record can be read.
    hook.reset();
    lock.reset();
    full_disk.reset();

    if (c.account_failure != nullptr) EXPECT_EQ(raised, c.account_failure);
    else if (c.trouble == Trouble::locked_during_clean_up) EXPECT_EQ(raised_code, SQLITE_BUSY) << raised;
    else EXPECT_NE(raised_code, 0) << raised;  // the failed save's own error
    // A run that collected everything stays "done" here, even though closing its record failed and
    // the caller got an exception.
    EXPECT_EQ(status_during_clean_up, c.last_status);
    EXPECT_EQ(runner.last_status, c.last_status);

    const Json record = last_run_record(impatient);
    if (!c.freed_before_second_try) {
      // With both tries blocked, the row stays as it was when the run began.
      EXPECT_EQ(record["status"], "running");
      continue;
    }
    EXPECT_EQ(record["status"], "error");
    EXPECT_EQ(record["message"], raised);
    // Two reels from "a" and three from "b" make 5 when only the closing failed. In the other
    // cases "b" raised an error or its save failed, which leaves the 2 of "a".
    EXPECT_EQ(record["reel_count"], c.account_failure == nullptr && c.trouble == Trouble::locked_during_clean_up ? 5 : 2);
    EXPECT_FALSE(record["finished_at"].is_null());
  }
}

TEST(NormalizeBrowser, ProfileFolderNameAndPort) {
  pinemoth::test::TempDir dir;
  // Resolves symbolic links in the temporary folder's path, so that the comparison is between
  // paths of the same form.
  const auto base = std::filesystem::weakly_canonical(dir.path());
  struct Case {
    Json browser;
    std::filesystem::path profile;
  };
  const Case cases[] = {
      {{{"profile_path", "chrome_profile/Chrome_Free"}}, base / "chrome_profile" / "Chrome_Free"},
      {{{"profile_path", "a/../b/./c"}}, base / "b" / "c"},
      {{{"profile_path", (base / "abs").string()}}, base / "abs"},
      {{{"profile_path", ""}, {"profile", "old"}}, base / "old"},
      {Json::object(), base / "Chrome_Free"},
  };
  // Relative paths are joined to the base and tidied, so "a/../b/./c" becomes b/c below it, while
  // an absolute path stays. An empty profile_path falls back to `profile`, and with neither the
  // folder is Chrome_Free.
  for (const auto& c : cases) {
    const Json before = c.browser;
    const Json normalized = FreeCollectorRunner::_normalize_browser(c.browser, base);
    EXPECT_EQ(normalized["profile_path"], c.profile.string()) << c.browser.dump();
    EXPECT_EQ(c.browser, before);
  }
  const Json kept = FreeCollectorRunner::_normalize_browser({{"name", ""}, {"profile", "p"}}, base);
  EXPECT_EQ(kept["name"], "");
  EXPECT_EQ(kept["debug_port"], 9522);
  EXPECT_EQ(kept["profile"], "p");
  // A port that is present but null is kept; the default 9522 fills in only for a missing key, as
  // in `kept` above.
  const Json filled = FreeCollectorRunner::_normalize_browser({{"debug_port", nullptr}}, base);
  EXPECT_EQ(filled["name"], "Pinemoth Free Chrome");
  EXPECT_TRUE(filled["debug_port"].is_null());
}

// Without the key the answer is 168. Text is read as a whole number, with blanks around it, a sign
// and underscores between digits allowed, so " +2_00 " gives 200. Fractions are cut towards zero:
// -99.9 gives -99, where rounding down would give -100.
TEST(FreeConfigManager, MaximumReelAge) {
  EXPECT_EQ(FreeConfigManager().get_validation_max_reel_age_hours(), 168);
  EXPECT_EQ(FreeConfigManager(Json::object()).get_validation_max_reel_age_hours(), 168);
  EXPECT_EQ(FreeConfigManager(Json{{"other", 1}}).get_validation_max_reel_age_hours(), 168);
  EXPECT_EQ(FreeConfigManager(Json{{"max_reel_age_hours", "200"}}).get_validation_max_reel_age_hours(), 200);
  EXPECT_EQ(FreeConfigManager(Json{{"max_reel_age_hours", " +2_00 "}}).get_validation_max_reel_age_hours(), 200);
  EXPECT_EQ(FreeConfigManager(Json{{"max_reel_age_hours", 99.9}}).get_validation_max_reel_age_hours(), 99);
  EXPECT_EQ(FreeConfigManager(Json{{"max_reel_age_hours", -99.9}}).get_validation_max_reel_age_hours(), -99);
  EXPECT_EQ(FreeConfigManager(Json{{"max_reel_age_hours", true}}).get_validation_max_reel_age_hours(), 1);
  // A null under the key is an error, unlike a missing key, and "99.9" is refused as text although
  // the number 99.9 is accepted.
  for (const Json& bad : {Json(nullptr), Json("99.9"), Json::array(), Json("")}) {
    EXPECT_THROW(FreeConfigManager(Json{{"max_reel_age_hours", bad}}).get_validation_max_reel_age_hours(),
                 std::invalid_argument)
        << bad.dump();
  }
}

}  // namespace
}  // namespace pinemoth::pipeline

namespace pinemoth::pipeline {
namespace {

TEST(CollectionRunFactories, AFactoryThatMakesNothingFailsTheRunAndClosesTheRecord) {
  pinemoth::test::TempDir dir;
  FreeDatabase db(dir / "free_reels.db");
  auto script = std::make_shared<test::RunScript>();
  FreeCollectorRunner runner(
      db, nullptr, [script](const Json&, const std::string&) { return std::make_unique<test::FakeManager>(script); },
      [](const Json&) -> std::unique_ptr<ChromeSessionOps> { return nullptr; });
  try {
    // Empty accounts and browser settings are enough, since the run fails before it reaches an
    // account.
    runner.run(Json::array(), Json::object(), "chrome", dir.path());
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "The Chrome session factory made nothing.");
  }
  const Json record = db.connect().query("SELECT * FROM free_collection_runs").at(0);
  EXPECT_EQ(record["status"], "error");
  EXPECT_EQ(record["message"], "The Chrome session factory made nothing.");
  // Chrome had been started and is closed again; without a session there is no "connect" and no
  // "close".
  EXPECT_EQ(script->log, (std::vector<std::string>{"start_chrome", "close_chrome"}));
}

// The real account collector takes any session: on a stand-in session without a tab it reports the
// missing page and collects nothing, and the run ends normally.
TEST(CollectionRunFactories, TheDefaultCollectorWorksOnASubstitutedSession) {
  pinemoth::test::TempDir dir;
  FreeDatabase db(dir / "free_reels.db");
  auto script = std::make_shared<test::RunScript>();
  // The collector factory is left out, so the runner falls back to its default one.
  FreeCollectorRunner runner(
      db, nullptr, [script](const Json&, const std::string&) { return std::make_unique<test::FakeManager>(script); },
      [script](const Json&) { return std::make_unique<test::FakeSession>(script); });
  const Json result = runner.run(Json::array({account("a")}), Json::object(), "chrome", dir.path());
  EXPECT_EQ(result["status"], "done");
  EXPECT_EQ(result["count"], 0);
  EXPECT_EQ(script->log, (std::vector<std::string>{"start_chrome", "connect", "close", "close_chrome"}));
}

}  // namespace
}  // namespace pinemoth::pipeline
