#pragma once
// Handing a web address to the user's default web browser.
#include <string>

namespace pinemoth::platform {

// Asks the system to show `url` in the default web browser, in whatever window or tab it chooses,
// and returns without waiting. The address is handed over as one value, never through a command
// interpreter. Throws ProcessError (platform/process.hpp) where the system's opener is a program
// ("xdg-open") that cannot be started; whether a browser then comes up is not examined.
void open_in_default_browser(const std::string& url);

}  // namespace pinemoth::platform
