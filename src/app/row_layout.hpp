#pragma once
// Rows of widgets that stay whole when the window is narrow: packed side by side while the row is
// wide enough for all of them, else each on a line of its own. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "tk/widget.hpp"

namespace pinemoth::app {

// The horizontal space that pack leaves around a packed widget, both sides together.
long long pack_padding(const tk::Widget& widget);

// Keeps `items`, packed in `row` in this order, side by side from `side` ("left" or "right") while
// the row's width holds their requested widths and padding together, else one below the other,
// aligned to that side. Laid out again whenever the row's width changes; the function returned lays
// it out again on demand (after an item asked for another width), and does nothing once the row is
// gone.
std::function<void()> keep_row_flowing(const tk::Widget& row, const std::vector<tk::Widget>& items,
                                       const std::string& side);

}  // namespace pinemoth::app
