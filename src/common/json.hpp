#pragma once
// The one value type of records and settings: key order is part of what the system writes.
#include <nlohmann/json.hpp>

namespace pinemoth::common {
using Json = nlohmann::ordered_json;
}
