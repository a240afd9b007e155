// Empty pages until the accounts, settings and edition pages land; delete this file with them.
#include "app/free_app.hpp"

namespace pinemoth::app {

void FreeApp::show_accounts() { _clear(); }
void FreeApp::_refresh_accounts() {}
void FreeApp::_add_account() {}
void FreeApp::_connect_instagram() {}
void FreeApp::_edit_account() {}
void FreeApp::_remove_account() {}
void FreeApp::show_settings() { _clear(); }
void FreeApp::_browse_chrome() {}
void FreeApp::_save_settings() {}
void FreeApp::show_pro() { _clear(); }

}  // namespace pinemoth::app
