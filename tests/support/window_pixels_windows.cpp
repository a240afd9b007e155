// Windows: the window's device context is copied into a bitmap of our own. Wine keeps the contents
// of a window in a surface of its own, so what covers the window on the X display does not count.
#include <windows.h>

#include <stdexcept>

#include "support/window_pixels.hpp"

namespace pinemoth::test {

void keep_window_contents(const std::string&) {}

GreyImage window_pixels(const std::string& window) {
  const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(window, nullptr, 16)));
  RECT area;
  if (!GetClientRect(handle, &area)) throw std::runtime_error("no such window: " + window);
  GreyImage grey{area.right - area.left, area.bottom - area.top, {}};
  if (grey.width <= 0 || grey.height <= 0) return grey;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = grey.width;
  info.bmiHeader.biHeight = -grey.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC source = GetDC(handle);
  const HDC copy = CreateCompatibleDC(source);
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(copy, bitmap);
  const bool copied = bitmap != nullptr && BitBlt(copy, 0, 0, grey.width, grey.height, source, 0, 0, SRCCOPY);
  if (copied) {
    GdiFlush();
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    grey.levels.reserve(static_cast<std::size_t>(grey.width) * grey.height);
    for (int i = 0; i < grey.width * grey.height; ++i) {
      const std::uint8_t* bgr = pixels + 4 * static_cast<std::size_t>(i);
      grey.levels.push_back(static_cast<std::uint8_t>((bgr[2] * 30 + bgr[1] * 59 + bgr[0] * 11) / 100));
    }
  }
  SelectObject(copy, previous);
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(handle, source);
  if (!copied) throw std::runtime_error("cannot read the pixels of window " + window);
  return grey;
}

}  // namespace pinemoth::test
