#pragma once
// Web addresses handed to the system's default web browser.
#include <string>

namespace pinemoth::app {

class FreeApp;

// Hands `url` to the default web browser; an error of the hand-over is shown as a warning over
// the window, in its own words.
void open_external_link(FreeApp& window, const std::string& url);

}  // namespace pinemoth::app
