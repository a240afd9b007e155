#pragma once
// Instagram's web origin, one setting for the whole system. It is "https://www.instagram.com"
// unless the environment variable PINEMOTH_INSTAGRAM_ORIGIN names another origin (a local
// stand-in for tests or a demonstration), or a caller sets it.
#include <string>

namespace pinemoth::common {

inline constexpr const char* default_instagram_origin = "https://www.instagram.com";
inline constexpr const char* instagram_origin_variable = "PINEMOTH_INSTAGRAM_ORIGIN";

// The origin without a trailing "/", e.g. "https://www.instagram.com".
std::string instagram_origin();
void set_instagram_origin(std::string origin);

}  // namespace pinemoth::common
