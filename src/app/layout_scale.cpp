#include "app/layout_scale.hpp"

#include <algorithm>
#include <cmath>

namespace pinemoth::app {

double layout_factor(double tk_scaling) {
  constexpr double points_per_inch = 72.0;
  constexpr double base_dpi = 96.0;
  if (!std::isfinite(tk_scaling) || tk_scaling <= 0) return 1.0;
  const double quarters = std::round(tk_scaling * points_per_inch / base_dpi * 4.0);
  return std::max(1.0, quarters / 4.0);
}

long long scaled_size(long long size, double factor) {
  return std::llround(static_cast<double>(size) * factor);
}

void read_layout_factor(tk::Interp& interp) {
  double scaling = 0;
  try {
    scaling = std::stod(interp.eval({"tk", "scaling"}));
  } catch (const std::exception&) {
  }
  interp.set_layout_factor(layout_factor(scaling));
}

long long px(const tk::Interp& interp, long long size) { return scaled_size(size, interp.layout_factor()); }

tk::Value px(const tk::Widget& widget, long long first, long long second) {
  return tk::Value({px(widget, first), px(widget, second)});
}

std::string px_geometry(const tk::Widget& widget, long long width, long long height) {
  return std::to_string(px(widget, width)) + "x" + std::to_string(px(widget, height));
}

}  // namespace pinemoth::app
