/*
 * Runs the whole collect-then-validate pipeline against a database in a temporary folder, with no
 * browser involved. Tests of how a run ends use a collection with a scripted answer. Tests of
 * failure and success put the real collector runner over fakes that follow a shared script. Each
 * test hands the pipeline a collection runner and then checks the returned result, the progress
 * texts in order and last_status. The database is seeded before every test, so an end that skips
 * validation shows as an untouched earlier result. The stop request lives outside the fixture and
 * has to be cleared between runs.
 */
#include "pipeline/pipeline_runner.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "common/cancellation.hpp"
#include "free_core/free_database.hpp"
#include "pipeline/run_fakes.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::pipeline {
namespace {

using Log = std::vector<std::string>;

// A collection run that answers a given result, or raises a stop after it.
class ScriptedCollection : public FreeCollectorRunner {
 public:
  // The three factories can return null because run is overridden below and calls none of them.
  ScriptedCollection(FreeDatabase& db, Json result, bool stop_after = false)
      : FreeCollectorRunner(db, nullptr, [](const Json&, const std::string&) { return nullptr; },
                            [](const Json&) { return nullptr; },
                            [](const Json&, ChromeSessionOps&, const collection::ConfigManager&) { return nullptr; }),
        result_(std::move(result)),
        stop_after_(stop_after) {}
  Json run(const Json&, const Json&, const std::string&, const std::filesystem::path&,
           const ProgressCallback&) override {
    ++calls;
    // The stop is raised before the result is returned, so the pipeline receives a collection that
    // reports done while a stop is already pending.
    if (stop_after_) common::request_stop();
    return result_;
  }
  int calls = 0;

 private:
  Json result_;
  bool stop_after_;
};

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    // A result of an earlier run, which ends that do not validate must leave in place.
    db.save_reels(Json::array({{{"shortcode", "earlier"}, {"likes", 1}}}));
    db.save_results(Json::array({{{"shortcode", "earlier"}, {"free_rank", 1}}}));
  }
  // The stop request outlasts the fixture object, so one left set would end the next test's run
  // early.
  void TearDown() override { common::clear_stop(); }

  pinemoth::test::TempDir dir;
  // Declared after dir because its path is built from it. Destruction runs in reverse, so the
  // database goes before the folder does.
  FreeDatabase db{dir / "free_reels.db"};
  Log progress;
  ProgressCallback callback = [this](const std::string& text) { progress.push_back(text); };
  // The empty name makes the progress text fall back to the username, as in "Collecting account:
  // reels.demo".
  const Json accounts = Json::array({{{"name", ""}, {"instagram_username", "reels.demo"}}});
  const Json browser = {{"debug_port", 9555}};
};

TEST_F(Pipeline, NoAccountsIsAnErrorResultAndRunsNothing) {
  // A null value and an empty array must both count as no accounts.
  for (const Json& empty : {Json(nullptr), Json::array()}) {
    ScriptedCollection collection(db, Json::object());
    FreePipelineRunner pipeline(collection);
    const Json result = pipeline.run(empty, browser, "chrome", dir.path(), callback);
    // Comparing the dumped text pins the order of the keys as well as their values, and shows the
    // unused parts as explicit nulls.
    EXPECT_EQ(result.dump(), R"({"status":"error","message":"No Instagram accounts are configured for collection.","collection":null,"validation":null})");
    EXPECT_EQ(collection.calls, 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(pipeline.last_status, "error");
  }
}

TEST_F(Pipeline, EndsDetectedAfterCollection) {
  struct Case {
    const char* name;
    Json collection;
    bool stop_after;
    const char* status;
    const char* message;
  };
  // Status is judged before count: a result without a status is an error even with count 4, and
  // its own message wins over the default one. A done result still needs a count above 0, and the
  // text "-2" is read as a number and refused like 0. A pending stop matters only once those
  // checks have passed.
  const Case cases[] = {
      {"stopped", {{"run_id", 1}, {"status", "stopped"}, {"count", 4}, {"message", "Stopped by user"}}, false,
       "stopped", "Stopped by user"},
      {"no status", {{"count", 4}}, false, "error", "Collection did not complete."},
      {"no status, a message", {{"message", "half"}}, false, "error", "half"},
      {"count 0", {{"status", "done"}, {"count", 0}, {"message", "Collection completed"}}, false, "error",
       "No Reels were collected; the pipeline did not perform any work."},
      {"count absent", {{"status", "done"}}, false, "error",
       "No Reels were collected; the pipeline did not perform any work."},
      {"negative count", {{"status", "done"}, {"count", "-2"}}, false, "error",
       "No Reels were collected; the pipeline did not perform any work."},
      {"stop after collection", {{"status", "done"}, {"count", 3}, {"message", "Collection completed"}}, true,
       "stopped", "Stopped before validation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progress.clear();
    // Each case starts without a stop, so the table can be reordered although one of its cases
    // raises one.
    common::clear_stop();
    ScriptedCollection collection(db, c.collection, c.stop_after);
    FreePipelineRunner pipeline(collection);
    const Json result = pipeline.run(accounts, browser, "chrome", dir.path(), callback);
    EXPECT_EQ(result["status"], c.status);
    EXPECT_EQ(result["message"], c.message);
    EXPECT_EQ(result["collection"], c.collection);
    EXPECT_TRUE(result["validation"].is_null());
    EXPECT_EQ(pipeline.last_status, c.status);
    EXPECT_EQ(progress, (Log{"Stage 1/4: Collection started"}));
    ASSERT_EQ(db.get_results().size(), 1u);  // the validation never ran
  }
}

// Text such as "-2" converts to a number but "many" does not, and that exception leaves run
// instead of becoming an error result. No result was reached, so last_status keeps its initial
// "idle".
TEST_F(Pipeline, CountThatIsNoNumberIsAnError) {
  ScriptedCollection collection(db, {{"status", "done"}, {"count", "many"}});
  FreePipelineRunner pipeline(collection);
  EXPECT_THROW(pipeline.run(accounts, browser, "chrome", dir.path()), std::invalid_argument);
  EXPECT_EQ(pipeline.last_status, "idle");
}

TEST_F(Pipeline, CollectionFailureEscapesAfterItsTwoTexts) {
  auto script = std::make_shared<test::RunScript>();
  // start_chrome of the fake manager returns false, which the real collector runner turns into the
  // exception expected below.
  script->chrome_starts = false;
  auto collection = test::fake_runner(db, script);
  FreePipelineRunner pipeline(collection);
  EXPECT_THROW(pipeline.run(accounts, browser, "chrome", dir.path(), callback), std::runtime_error);
  EXPECT_EQ(progress, (Log{"Stage 1/4: Collection started", "Starting Chrome"}));
  EXPECT_EQ(pipeline.last_status, "idle");
}

TEST_F(Pipeline, CompleteRunSendsTheSixTextsAndStoresTheRanking) {
  const auto now = static_cast<int64_t>(std::time(nullptr));
  auto script = std::make_shared<test::RunScript>();
  // The fake collector is keyed by the account's name, which is empty here.
  script->reels[""] = test::fake_reels("r", 3, now);
  // At 169 hours this reel is one hour past the limit of 168. Its 1000 likes are far above the 20
  // of r2, so r2 in first place also proves that the old reel was left out of the ranking.
  script->reels[""].push_back({{"shortcode", "old"}, {"likes", 1000}, {"taken_at", now - 169 * 3600}});
  auto collection = test::fake_runner(db, script);
  FreePipelineRunner pipeline(collection);
  const Json result = pipeline.run(accounts, browser, "chrome", dir.path(), callback);
  EXPECT_EQ(progress, (Log{"Stage 1/4: Collection started", "Starting Chrome", "Collecting account: reels.demo",
                           "Stage 2/4: Validation and basic classification",
                           "Stage 3/4: Basic classification completed", "Stage 4/4: Final results are ready"}));
  EXPECT_EQ(result["status"], "done");
  EXPECT_EQ(result["message"], "Free pipeline completed successfully.");
  // The collection counts all it stored, 3 fresh reels and the old one; the rejection shows only
  // in the validation part.
  EXPECT_EQ(result["collection"]["count"], 4);
  EXPECT_EQ(result["validation"]["rejected_count"], 1);  // too old at 168 hours
  EXPECT_EQ(pipeline.last_status, "done");
  const Json results = db.get_results();
  // A fatal check, since the next line indexes the first element.
  ASSERT_GE(results.size(), 3u);
  EXPECT_EQ(results[0]["shortcode"], "r2");

  progress.clear();
  // The same collection runner serves a second pipeline, this time with no callback. The fixture's
  // list was cleared first, so any text in it would come from this run.
  FreePipelineRunner quiet(collection);
  EXPECT_EQ(quiet.run(accounts, browser, "chrome", dir.path())["status"], "done");
  EXPECT_TRUE(progress.empty());
}

TEST_F(Pipeline, DefaultValidationUsesTheCollectionAgeLimit) {
  ScriptedCollection plain(db, Json::object());
  // This collection has no config manager, so the limit falls back to 168 hours.
  EXPECT_EQ(FreePipelineRunner(plain).validation_runner->max_reel_age_hours, 168);
  auto script = std::make_shared<test::RunScript>();
  auto limited = test::fake_runner(db, script, std::make_shared<FreeConfigManager>(Json{{"max_reel_age_hours", 300}}));
  EXPECT_EQ(FreePipelineRunner(limited).validation_runner->max_reel_age_hours, 300);
}

}  // namespace
}  // namespace pinemoth::pipeline
