/*
 * Checks with worked values how Tk's pixels per point become a layout factor, and how that factor
 * scales a size.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/layout_scale.hpp"

namespace pinemoth::app {
namespace {

TEST(LayoutFactor, IsTheScreensScaleToTheNearestQuarterAndNeverBelowOne) {
  // The scaling times 72/96 is rounded to quarters: 2.0 gives 1.5, and 1.3894 gives 1.042, hence
  // 1.0. Zero, negative and NaN scalings give 1.
  const struct {
    double tk_scaling;  // pixels per point
    double factor;
  } cases[] = {
      {96.0 / 72, 1.0},  {1.33, 1.0},     {1.3894, 1.0},  // 96 DPI, Wine's rounded 96 DPI, an X server's 100 DPI
      {120.0 / 72, 1.25}, {2.0, 1.5},     {168.0 / 72, 1.75}, {192.0 / 72, 2.0}, {288.0 / 72, 3.0},
      {1.0, 1.0},        {0.0, 1.0},      {-2.0, 1.0},    {std::numeric_limits<double>::quiet_NaN(), 1.0},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_factor(c.tk_scaling), c.factor) << c.tk_scaling;
}

TEST(ScaledSize, RoundsToTheNearestPixelAndKeepsSizesAtOne) {
  EXPECT_EQ(scaled_size(205, 1.0), 205);
  // 307.5 rounds up.
  EXPECT_EQ(scaled_size(205, 1.5), 308);
  EXPECT_EQ(scaled_size(9, 1.25), 11);
  EXPECT_EQ(scaled_size(1240, 2.0), 2480);
  EXPECT_EQ(scaled_size(0, 1.75), 0);
}

}  // namespace
}  // namespace pinemoth::app
