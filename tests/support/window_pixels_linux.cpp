// X11: the top-level window is redirected with the Composite extension, so that the X server keeps
// its contents in a pixmap of their own, which XGetImage reads whatever lies over the window. The
// redirection lasts as long as the connection that asked for it, one for the whole test program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <memory>
#include <stdexcept>

#include "support/window_pixels.hpp"

namespace pinemoth::test {
namespace {

Display* connection() {
  static Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("cannot open the X display");
  return display;
}

Window window_of(const std::string& id) { return static_cast<Window>(std::stoull(id, nullptr, 16)); }

// The ancestor of `window` that is a child of the root window.
Window top_level_of(Display* display, Window window) {
  while (true) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
      throw std::runtime_error("cannot find the top-level window");
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

void keep_window_contents(const std::string& window) {
  Display* display = connection();
  int event_base = 0, error_base = 0;
  if (!XCompositeQueryExtension(display, &event_base, &error_base))
    throw std::runtime_error("the X server has no Composite extension");
  XCompositeRedirectWindow(display, top_level_of(display, window_of(window)), CompositeRedirectAutomatic);
  XSync(display, False);
}

GreyImage window_pixels(const std::string& window) {
  Display* display = connection();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window_of(window), &attributes))
    throw std::runtime_error("no such window: " + window);
  const auto destroy = [](XImage* image) { XDestroyImage(image); };
  std::unique_ptr<XImage, decltype(destroy)> image(
      XGetImage(display, window_of(window), 0, 0, static_cast<unsigned>(attributes.width),
                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap),
      destroy);
  if (!image) throw std::runtime_error("cannot read the pixels of window " + window);
  GreyImage grey{attributes.width, attributes.height, {}};
  grey.levels.reserve(static_cast<std::size_t>(grey.width) * grey.height);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      const int red = channel(pixel, image->red_mask), green = channel(pixel, image->green_mask),
                blue = channel(pixel, image->blue_mask);
      grey.levels.push_back(static_cast<std::uint8_t>((red * 30 + green * 59 + blue * 11) / 100));
    }
  }
  return grey;
}

}  // namespace pinemoth::test
