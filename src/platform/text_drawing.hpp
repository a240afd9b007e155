#pragma once
// What the toolkit's text drawing does by itself on this platform, so that the display preparation
// does only what is left.
namespace pinemoth::platform {

// Whether drawn Devanagari is shaped (its vowel signs put in place). Tk on X11 draws each character
// where it stands in the text; on Windows the system's text output shapes complex scripts.
bool draws_shaped_devanagari();

}  // namespace pinemoth::platform
