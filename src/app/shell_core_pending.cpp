/*
 * Gives the window's shell methods minimal bodies: the container doubles as the content area,
 * navigating just runs the page's callback, and the other hooks do nothing.
 */
#include "app/free_app.hpp"

namespace pinemoth::app {

void FreeApp::_theme() {}
// Must run before _clear() or _scrollable_page(), which both work on content.
void FreeApp::_build_shell() { content = container; }
void FreeApp::_navigate(const std::function<void()>& callback, const std::string&) { callback(); }
void FreeApp::_set_restricted_navigation(bool) {}
void FreeApp::_clear() {
  for (const tk::Widget& child : content.children()) child.destroy();
}
void FreeApp::_change_lang() {}
void FreeApp::show_dashboard() { _clear(); }
void FreeApp::_log(const common::Json&) {}
void FreeApp::start_pipeline() {}
void FreeApp::stop_pipeline() {}
void FreeApp::_drain_events() {}
tk::Widget FreeApp::_scrollable_page(int) { return content; }
void FreeApp::_page_heading(const tk::Widget&, const std::string&) {}
void FreeApp::_worker(common::Json, std::string) {}
void FreeApp::_wheel_scroll(const tk::Widget&, const tk::Event&) {}

}  // namespace pinemoth::app
