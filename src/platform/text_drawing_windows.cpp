#include "platform/text_drawing.hpp"

namespace pinemoth::platform {

bool draws_shaped_devanagari() { return true; }

}  // namespace pinemoth::platform
