// Empty pages until the results and guide pages land; delete this file with them.
#include "app/free_app.hpp"

namespace pinemoth::app {

void FreeApp::show_results() { _clear(); }
void FreeApp::show_guide() { _clear(); }
void FreeApp::_open_external_link(const std::string&) {}

}  // namespace pinemoth::app
