#pragma once
// What the Linux and the Windows form of ChromiumInstance share: the command line of a test's
// Chromium and the wait until it answers on its debugging port.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pinemoth::test {

std::vector<std::string> chromium_arguments(const std::filesystem::path& profile, int port,
                                            const std::vector<std::string>& extra_arguments);

// Looks every 100 ms, for up to a minute, whether Chromium answers /json/version on `port`, or on
// the port it announces in its profile when `port` is 0. `each_look` runs before every look and may
// throw to end the wait (the browser has ended). Returns the port, or 0 when the minute has passed.
int wait_until_answering(const std::filesystem::path& profile, int port, const std::function<void()>& each_look);

}  // namespace pinemoth::test
