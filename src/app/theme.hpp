#pragma once
// The window's look: the named styles over the "clam" theme, and for Persian and Arabic the
// right-aligned defaults of the option database.
namespace pinemoth::app {

class FreeApp;

// Applies the styles for the window's current language and interface font; may run any number of
// times.
void apply_theme(FreeApp& window);

}  // namespace pinemoth::app
