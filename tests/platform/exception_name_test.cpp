#include "platform/exception_name.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pinemoth::platform {
namespace {

template <typename Thrown>
std::string name_of(Thrown thrown) {
  try {
    throw thrown;
  } catch (...) {
    return current_exception_type_name();
  }
}

TEST(ExceptionName, NamesTheTypeBeingHandled) {
  EXPECT_EQ(name_of(std::out_of_range("x")), "std::out_of_range");
  EXPECT_EQ(name_of(42), "int");
  EXPECT_EQ(current_exception_type_name(), "unknown");
}

}  // namespace
}  // namespace pinemoth::platform
