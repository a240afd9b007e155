/*
 * Both answers are constants, the same for every Windows version.
 */
#include "platform/text_drawing.hpp"

namespace pinemoth::platform {

bool draws_shaped_devanagari() { return true; }

bool draws_shaped_right_to_left() { return true; }

}  // namespace pinemoth::platform
