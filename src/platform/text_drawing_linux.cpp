#include "platform/text_drawing.hpp"

namespace pinemoth::platform {

bool draws_shaped_devanagari() { return false; }

bool file_dialogs_order_text() { return false; }

}  // namespace pinemoth::platform
