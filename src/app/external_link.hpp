#pragma once
// Web addresses handed to the system's default web browser.
#include <string>
#include <string_view>

namespace pinemoth::app {

class FreeApp;

// Whether `url` is a web address that may go to the browser: "http://" or "https://" (the scheme
// in any letter case) and more after it. Anything else (a "javascript:" or "file:" address, a text
// that the opener would take for an option) is refused.
bool is_web_address(std::string_view url);

// Hands `url` to the default web browser; an error of the hand-over is shown as a warning over
// the window, in its own words.
void open_external_link(FreeApp& window, const std::string& url);

}  // namespace pinemoth::app
