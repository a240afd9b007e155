#pragma once
// The pixels that a window of the toolkit shows, read back from the window system, for tests that
// look at where text is drawn. `window` is the toolkit's id of the window (Tk's `winfo id`).
#include <cstdint>
#include <string>
#include <vector>

namespace pinemoth::test {

// Grey levels, 0 black to 255 white, row by row from the top.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> levels;
  std::uint8_t at(int x, int y) const { return levels[static_cast<std::size_t>(y) * width + x]; }
};

// Makes the window system keep what the top-level window that holds `window` shows, whatever
// covers it on the screen (other test programs share the display), for as long as the test
// program runs. Call it before the contents to be read are drawn.
void keep_window_contents(const std::string& window);

// What `window` shows now. Throws std::runtime_error when it cannot be read.
GreyImage window_pixels(const std::string& window);

}  // namespace pinemoth::test
