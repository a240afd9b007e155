#pragma once
// The one rule an Instagram account entry must pass before it is stored or run with. Only the
// form of the username is tested; nothing is looked up on Instagram.
#include <utility>

#include "common/json.hpp"

namespace pinemoth::free_core {

using common::Json;

// (true, CollectorConfig) when both tests pass, else (false, "username") or (false, "limit"); the
// username is tested first. Never throws for any text, number or null.
//
// CollectorConfig keys, in order: name, instagram_username, max_reels, output_folder,
// max_stale_after_window, collection_methods ({"reels_feed": MethodConfig}); MethodConfig keys:
// enabled, max_reels.
std::pair<bool, Json> validate_instagram_account(const Json& username, const Json& max_reels);

}  // namespace pinemoth::free_core
