/*
 * Runs the collection, then the validation, and packs both outcomes into one result object. Each
 * step guards the next: no accounts, a collection that did not end as done, a count of zero or
 * less, or a stop request returns early. Parts that were not reached are null in the result.
 * last_status is set just before each return, so it agrees with the status returned.
 */
#include "pipeline/pipeline_runner.hpp"

#include <stdexcept>

#include "common/lenient.hpp"
#include "common/cancellation.hpp"

namespace pinemoth::pipeline {
namespace {

Json pipeline_result(const std::string& status, const Json& message, const Json& collection, const Json& validation) {
  return Json{{"status", status}, {"message", message}, {"collection", collection}, {"validation", validation}};
}

// The collection's count: 0 when it is empty or absent, else a whole number or an error.
int64_t collected_count(const Json& collection) {
  const Json count = common::value_or_null(collection, "count");
  if (!common::is_truthy(count)) return 0;
  const auto value = common::to_whole_number(count);
  if (!value) throw std::invalid_argument("The collection count is not a whole number: " + common::text_form(count));
  return *value;
}

}  // namespace

// The collection runner is held by reference and must outlive this object. Its config manager is
// read here only when no validation runner was passed.
FreePipelineRunner::FreePipelineRunner(FreeCollectorRunner& collector, std::shared_ptr<FreeValidationRunner> validation)
    : collector_runner(collector),
      validation_runner(validation ? std::move(validation)
                                   : std::make_shared<FreeValidationRunner>(
                                         collector.db, collector.config_manager->get_validation_max_reel_age_hours())) {}

Json FreePipelineRunner::run(const Json& collector_configs, const Json& browser_config, const std::string& chrome_path,
                             const std::filesystem::path& base_dir, const ProgressCallback& progress_callback) {
  const auto report = [&](const std::string& message) {
    if (progress_callback) progress_callback(message);
  };

  if (!common::is_truthy(collector_configs)) {
    last_status = run_status::error;
    return pipeline_result(last_status, "No Instagram accounts are configured for collection.", nullptr, nullptr);
  }

  report("Stage 1/4: Collection started");
  const Json collection = collector_runner.run(collector_configs, browser_config, chrome_path, base_dir, progress_callback);

  const Json status = common::value_or_null(collection, "status");
  if (status != run_status::done) {
    const bool has_status = collection.is_object() && collection.contains("status");
    // A result without a status must not pass as done: it becomes error, while a string such as
    // stopped is passed on and a value of another type is turned into text.
    last_status = !has_status ? run_status::error : status.is_string() ? status.get<std::string>() : common::text_form(status);
    const bool has_message = collection.is_object() && collection.contains("message");
    return pipeline_result(last_status, has_message ? collection["message"] : Json("Collection did not complete."),
                           collection, nullptr);
  }

  // Checked before the stop request, so a run that collected nothing ends as error even when a
  // stop was asked for. A negative count ends here too.
  if (collected_count(collection) <= 0) {
    last_status = run_status::error;
    return pipeline_result(last_status, "No Reels were collected; the pipeline did not perform any work.", collection,
                           nullptr);
  }

  // What was collected before the stop stays in the result.
  if (common::stop_requested()) {
    last_status = run_status::stopped;
    return pipeline_result(last_status, "Stopped before validation.", collection, nullptr);
  }

  report("Stage 2/4: Validation and basic classification");
  const Json validation = validation_runner->run();
  // The last two stages have no work of their own here: both texts follow the finished validation
  // run.
  report("Stage 3/4: Basic classification completed");
  report("Stage 4/4: Final results are ready");

  last_status = run_status::done;
  return pipeline_result(last_status, "Free pipeline completed successfully.", collection, validation);
}

}  // namespace pinemoth::pipeline
