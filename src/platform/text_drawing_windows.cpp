#include "platform/text_drawing.hpp"

namespace pinemoth::platform {

bool draws_shaped_devanagari() { return true; }

bool file_dialogs_order_text() { return true; }

}  // namespace pinemoth::platform
