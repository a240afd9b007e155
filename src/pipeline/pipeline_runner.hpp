#pragma once
// The Free pipeline: collection, validation, basic classification and the final results, with
// four stage texts of progress. Every end the pipeline detects itself is a result; errors of the
// stages reach the caller unchanged.
#include <filesystem>
#include <memory>
#include <string>

#include "common/json.hpp"
#include "pipeline/collector_runner.hpp"
#include "free_core/free_validation.hpp"
#include "pipeline/run_status.hpp"

namespace pinemoth::pipeline {

using free_core::FreeValidationRunner;

class FreePipelineRunner {
 public:
  // Without a validation runner, one is built here over the collection runner's database with the
  // age limit of its config manager, read now.
  explicit FreePipelineRunner(FreeCollectorRunner& collector_runner,
                              std::shared_ptr<FreeValidationRunner> validation_runner = nullptr);

  // A PipelineResult: status, message, collection, validation.
  Json run(const Json& collector_configs, const Json& browser_config, const std::string& chrome_path,
           const std::filesystem::path& base_dir = ".", const ProgressCallback& progress_callback = nullptr);

  FreeCollectorRunner& collector_runner;
  std::shared_ptr<FreeValidationRunner> validation_runner;
  std::string last_status = run_status::idle;
};

}  // namespace pinemoth::pipeline
