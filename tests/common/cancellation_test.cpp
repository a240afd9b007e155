/*
 * Checks the process-wide stop flag: lowered at first, raised until cleared, and visible across
 * threads.
 */
#include "common/cancellation.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace pinemoth::common {
namespace {

class StopSignalTest : public ::testing::Test {
 protected:
  // A flag left raised would leak into later tests, and IsLoweredAtStartUp does not clear it
  // first.
  void TearDown() override { clear_stop(); }
};

TEST_F(StopSignalTest, IsLoweredAtStartUp) { EXPECT_FALSE(stop_requested()); }

TEST_F(StopSignalTest, StaysRaisedUntilClearedAndRepeatsChangeNothing) {
  clear_stop();
  EXPECT_FALSE(stop_requested());
  request_stop();
  request_stop();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(stop_requested());
  clear_stop();
  EXPECT_FALSE(stop_requested());
}

TEST_F(StopSignalTest, RaiseOnOneThreadIsSeenOnAnother) {
  // Joined before the reader starts, so the request surely comes first.
  std::thread([] { request_stop(); }).join();
  bool seen = false;
  std::thread([&] { seen = stop_requested(); }).join();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace pinemoth::common
