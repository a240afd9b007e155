#pragma once
// What the toolkit's text drawing does by itself on this platform, so that the display preparation
// does only what is left.
namespace pinemoth::platform {

// Whether drawn Devanagari is shaped (its vowel signs put in place). Tk on X11 draws each character
// where it stands in the text; on Windows the system's text output shapes complex scripts.
bool draws_shaped_devanagari();

// Whether the file dialogs are the system's own (Windows), which shape and order their text by
// themselves and so take it in logical order. Tk's own file dialogs (X11) draw it as given.
bool file_dialogs_order_text();

}  // namespace pinemoth::platform
