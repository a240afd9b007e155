#pragma once
// What a collection run calls on the collector of one account. AccountCollector is the real one;
// tests put stand-ins in its place.
#include <stdexcept>
#include <string>
#include <utility>

#include "common/json.hpp"

namespace pinemoth::collection {

// Chrome or its tab went away during a collection (the browser ended, the tab was closed, its
// renderer crashed). Unlike other failures it carries the records read before, so that they can
// still be stored; its text names the loss.
class CollectionLostError : public std::runtime_error {
 public:
  CollectionLostError(const std::string& message, common::Json records)
      : std::runtime_error(message), records_(std::move(records)) {}
  const common::Json& records() const { return records_; }

 private:
  common::Json records_;
};

class AccountCollectorOps {
 public:
  virtual ~AccountCollectorOps() = default;
  // The account's reel records (a list), or null for none. A CollectionLostError when Chrome
  // went away meanwhile, with the records read before.
  virtual common::Json collect() = 0;
  // Read right after collect(): the collection ended early on the stop signal.
  virtual bool was_interrupted() const = 0;
};

}  // namespace pinemoth::collection
