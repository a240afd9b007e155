#include "platform/web_browser.hpp"

#include "platform/process.hpp"

namespace pinemoth::platform::detail {

void hand_to_default_browser(const std::string& url) {
  // The freedesktop opener picks the user's browser; the handle is dropped, which leaves it running
  // and still reaps it when it ends.
  start_process({"xdg-open", url});
}

}  // namespace pinemoth::platform::detail
