#pragma once
// How the system draws a text run that the toolkit hands it.

namespace pinemoth::platform {

// Windows' text output (GDI with Uniscribe, under Tk's drawing) shapes Arabic-script letters and
// puts right-to-left characters into visual order by itself, within each run it is given; the X11
// text output of Tk draws the code points as they come.
#ifdef _WIN32
inline constexpr bool text_output_shapes_and_orders = true;
#else
inline constexpr bool text_output_shapes_and_orders = false;
#endif

}  // namespace pinemoth::platform
