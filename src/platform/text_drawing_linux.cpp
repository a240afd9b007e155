/*
 * Both answers are constants; nothing is probed at run time.
 */
#include "platform/text_drawing.hpp"

namespace pinemoth::platform {

bool draws_shaped_devanagari() { return false; }

bool draws_shaped_right_to_left() { return false; }

}  // namespace pinemoth::platform
