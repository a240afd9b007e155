#pragma once
// What a collection run calls on the collector of one account. AccountCollector is the real one;
// tests put stand-ins in its place.
#include "common/json.hpp"

namespace pinemoth::collection {

class AccountCollectorOps {
 public:
  virtual ~AccountCollectorOps() = default;
  // The account's reel records (a list), or null for none.
  virtual common::Json collect() = 0;
  // Read right after collect(): the collection ended early on the stop signal.
  virtual bool was_interrupted() const = 0;
};

}  // namespace pinemoth::collection
