#pragma once
// Handing a web address to the user's default web browser.
#include <string>

namespace pinemoth::platform {

// Asks the system to show `url` in the default web browser, in whatever window or tab it chooses,
// and returns without waiting. The address is passed as one argument, never through a shell. Throws
// ProcessError (platform/process.hpp) when the system's opener cannot be started; whether a browser
// then comes up is not examined.
void open_in_default_browser(const std::string& url);

}  // namespace pinemoth::platform
