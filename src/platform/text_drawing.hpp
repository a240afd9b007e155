#pragma once
// What the toolkit's text drawing does by itself on this platform, so that the display preparation
// does only what is left.
namespace pinemoth::platform {

// Whether drawn Devanagari is shaped (its vowel signs put in place). Tk on X11 draws each character
// where it stands in the text; on Windows the system's text output shapes complex scripts.
bool draws_shaped_devanagari();

// Whether drawn Arabic-script text is shaped and put into visual order by the text output itself:
// on Windows the system's text output does both within each run that Tk hands it, so that text
// prepared in presentation forms and visual order would come out reversed inside each word. Tk on
// X11 draws the code points as they come.
bool draws_shaped_right_to_left();

}  // namespace pinemoth::platform
