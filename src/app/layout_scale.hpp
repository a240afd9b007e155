#pragma once
// The window code gives its sizes (window and column widths, paddings, wrap lengths, row heights)
// in pixels of a 96-DPI screen. Fonts are sized in points, which Tk turns into pixels by its
// scaling (pixels per point, 96/72 at 96 DPI), so on a screen of 125 %, 150 % or 200 % the text
// grows and the sizes must grow with it, or the text is cut. This is the one home for that rule:
// the factor is read from Tk's scaling once, when the main window is built, and every layout size
// passes through px().
#include <string>

#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app {

// The factor for a Tk scaling: the screen's DPI over 96, to the nearest quarter (Windows' steps of
// 100 %, 125 %, 150 %, ...), never below 1. A screen of about 96 DPI (an X server's 100 DPI too)
// keeps every size as written.
double layout_factor(double tk_scaling);
// A layout size at 96 DPI in screen pixels at `factor`, rounded to the nearest pixel.
long long scaled_size(long long size, double factor);

// Reads Tk's scaling of `interp` and keeps its factor in the interpreter, for px().
void read_layout_factor(tk::Interp& interp);

// A layout size in screen pixels for a window of `interp` (or of the window `widget`).
long long px(const tk::Interp& interp, long long size);
inline long long px(const tk::Widget& widget, long long size) { return px(widget.interp(), size); }
// Two sizes as one Tk list, for paddings "{x y}" or "{before after}".
tk::Value px(const tk::Widget& widget, long long first, long long second);
// A window size "<width>x<height>".
std::string px_geometry(const tk::Widget& widget, long long width, long long height);

}  // namespace pinemoth::app
