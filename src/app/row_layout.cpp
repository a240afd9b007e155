#include "app/row_layout.hpp"

#include <memory>

namespace pinemoth::app {

long long pack_padding(const tk::Widget& widget) {
  const std::vector<tk::Value> info = widget.interp().call({"pack", "info", widget.path()}).items();
  for (std::size_t i = 0; i + 1 < info.size(); i += 2) {
    if (info[i].str() != "-padx") continue;
    const std::vector<tk::Value> sides = info[i + 1].items();
    if (sides.empty()) return 0;
    return sides.front().to_int() + (sides.size() > 1 ? sides[1].to_int() : sides.front().to_int());
  }
  return 0;
}

std::function<void()> keep_row_flowing(const tk::Widget& row, const std::vector<tk::Widget>& items,
                                       const std::string& side) {
  const std::string anchor = side == "right" ? "e" : "w";
  // The row's width comes from its master, not from what it asks for, so laying it out again never
  // changes the width that it was laid out for.
  auto stacked = std::make_shared<int>(-1);
  const std::function<void()> lay_out = [row, items, side, anchor, stacked] {
    if (!row.exists()) return;
    const long long width = row.winfo("width");
    if (width <= 1) return;
    long long needed = 0;
    for (const tk::Widget& item : items) needed += item.winfo("reqwidth") + pack_padding(item);
    const int stack = needed > width ? 1 : 0;
    if (stack == *stacked) return;
    *stacked = stack;
    for (const tk::Widget& item : items)
      row.interp().call({"pack", "configure", item.path(), "-side", stack ? "top" : side, "-anchor", anchor});
  };
  row.bind("<Configure>", [lay_out](const tk::Event&) {
    lay_out();
    return tk::Propagation::proceed;
  });
  return lay_out;
}

}  // namespace pinemoth::app
