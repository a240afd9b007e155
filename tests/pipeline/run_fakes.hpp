#pragma once
// Stand-ins for the collection run's Chrome manager, Chrome session and account collector, which
// write what is done to them into one shared log and act as a test's script tells them.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline/collector_runner.hpp"

namespace pinemoth::pipeline::test {

struct RunScript {
  bool chrome_starts = true;
  std::function<void()> during_start;  // e.g. a stop request while Chrome starts
  std::function<void()> during_close_chrome;  // e.g. a lock that makes closing the run record fail
  bool connect_fails = false;
  // Per account name: the reels its collector returns (absent: an empty list).
  std::map<std::string, Json> reels;
  // Per account name: what happens while it collects.
  std::map<std::string, std::function<void()>> during_collect;
  std::map<std::string, bool> interrupted;
  std::vector<std::string> log;
};

class FakeManager : public ChromeManagerOps {
 public:
  explicit FakeManager(std::shared_ptr<RunScript> script) : script_(std::move(script)) {}
  bool start_chrome() override {
    script_->log.push_back("start_chrome");
    if (script_->during_start) script_->during_start();
    return script_->chrome_starts;
  }
  bool close_chrome() override {
    script_->log.push_back("close_chrome");
    if (script_->during_close_chrome) script_->during_close_chrome();
    throw std::runtime_error("close_chrome errors are swallowed");
  }

 private:
  std::shared_ptr<RunScript> script_;
};

class FakeSession : public ChromeSessionOps {
 public:
  explicit FakeSession(std::shared_ptr<RunScript> script) : script_(std::move(script)) {}
  std::shared_ptr<chrome::Page> connect() override {
    script_->log.push_back("connect");
    if (script_->connect_fails) throw std::runtime_error("Chrome connection failed after 2 attempts: refused");
    return nullptr;
  }
  std::shared_ptr<chrome::Page> get_page() const override { return nullptr; }
  void close() override {
    script_->log.push_back("close");
    throw std::runtime_error("close errors are swallowed");
  }

 private:
  std::shared_ptr<RunScript> script_;
};

class FakeCollector : public AccountCollectorOps {
 public:
  FakeCollector(std::shared_ptr<RunScript> script, std::string name) : script_(std::move(script)), name_(std::move(name)) {}
  Json collect() override {
    script_->log.push_back("collect " + name_);
    if (auto it = script_->during_collect.find(name_); it != script_->during_collect.end()) it->second();
    auto it = script_->reels.find(name_);
    return it == script_->reels.end() ? Json::array() : it->second;
  }
  bool was_interrupted() const override {
    auto it = script_->interrupted.find(name_);
    return it != script_->interrupted.end() && it->second;
  }

 private:
  std::shared_ptr<RunScript> script_;
  std::string name_;
};

inline FreeCollectorRunner fake_runner(FreeDatabase& db, const std::shared_ptr<RunScript>& script,
                                       std::shared_ptr<const collection::ConfigManager> config_manager = nullptr) {
  return FreeCollectorRunner(
      db, std::move(config_manager),
      [script](const Json&, const std::string&) { return std::make_unique<FakeManager>(script); },
      [script](const Json&) { return std::make_unique<FakeSession>(script); },
      [script](const Json& account, ChromeSessionOps&, const collection::ConfigManager&) {
        const Json name = account.contains("name") ? account["name"] : Json();
        return std::make_unique<FakeCollector>(script, name.is_string() ? name.get<std::string>() : "");
      });
}

// `n` distinct fresh reel records of one account.
inline Json fake_reels(const std::string& prefix, int n, int64_t taken_at) {
  Json reels = Json::array();
  for (int i = 0; i < n; ++i) {
    reels.push_back({{"shortcode", prefix + std::to_string(i)}, {"likes", 10 * i}, {"comments", i}, {"reposts", 0},
                     {"taken_at", taken_at}, {"collector", prefix}, {"collection_method", "reels_feed"}});
  }
  return reels;
}

}  // namespace pinemoth::pipeline::test
