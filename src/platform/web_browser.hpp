#pragma once
// Handing a web address to the user's default web browser.
#include <string>

namespace pinemoth::platform {

// Asks the system to show `url` in the default web browser, in whatever window or tab it chooses,
// and returns without waiting. Only "http" and "https" addresses are handed over: the system's
// opener would as readily start a program or open a file named by a stored address. The address
// is handed over as one value, never through a command interpreter. Throws std::invalid_argument
// for any other address, and ProcessError (platform/process.hpp) when the system cannot hand it
// over: the opener ("xdg-open") cannot be started, or the Windows shell refuses the address (no
// program is set for it, or that program cannot be started). Whether a browser then comes up is
// not examined.
void open_in_default_browser(const std::string& url);

// Whether `url` is an address that open_in_default_browser hands over.
bool is_web_address(const std::string& url);

namespace detail {
// The platform's own half of open_in_default_browser, for an address already checked.
void hand_to_default_browser(const std::string& url);
}  // namespace detail

}  // namespace pinemoth::platform
