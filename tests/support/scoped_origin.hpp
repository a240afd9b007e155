#pragma once
// Points the system at another Instagram origin for a scope and back at the one before when the
// scope ends. The Windows test programs run all their cases in one process, where an origin left
// set by one case would be the next case's.
#include <string>
#include <utility>

#include "common/web_origin.hpp"

namespace pinemoth::test {

class ScopedInstagramOrigin {
 public:
  explicit ScopedInstagramOrigin(std::string origin) : before_(common::instagram_origin()) {
    common::set_instagram_origin(std::move(origin));
  }
  ~ScopedInstagramOrigin() { common::set_instagram_origin(before_); }
  ScopedInstagramOrigin(const ScopedInstagramOrigin&) = delete;
  ScopedInstagramOrigin& operator=(const ScopedInstagramOrigin&) = delete;

 private:
  std::string before_;
};

}  // namespace pinemoth::test
