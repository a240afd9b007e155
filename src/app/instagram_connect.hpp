#pragma once
// The rules of opening the dedicated Chrome on Instagram for logging in, apart from the Chrome
// control itself: which path counts, and the browser settings the action works with.
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.hpp"

namespace pinemoth::app {

// The Chrome path as typed, without surrounding white space, when it names an existing regular
// file; none otherwise (the action then does nothing).
std::optional<std::filesystem::path> connect_chrome_path(const std::string& typed);

// A working copy of the stored browser settings for the action (nothing of it is saved): the
// debugging port as an integer, 9522 for a missing, null, empty or zero one; and the profile
// folder chrome_profile/Chrome_Free of the per-user data folder as an absolute, resolved path,
// whatever the stored one says, so that a later run with the default settings finds the same
// profile logged in. A port that is no whole number throws std::invalid_argument.
common::Json instagram_browser_config(common::Json browser, const std::filesystem::path& app_data_dir);

// Instagram's home page, where the user logs in.
std::string instagram_home_address();

}  // namespace pinemoth::app
