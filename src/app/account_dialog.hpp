#pragma once
// The small modal window in which one Instagram account entry is typed and validated.
#include <string>

#include "common/json.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app {

class FreeApp;

// A Toplevel child of the main window. The constructor builds and shows it and returns at once;
// the caller then waits for the window (wait_window(), which keeps handling events) and reads
// `result`. The object must outlive the window, as the window's commands act on it.
class AccountDialog : public tk::Widget {
 public:
  // `existing`: the entry to edit; null (or an empty mapping) for a new account.
  explicit AccountDialog(FreeApp& parent, const common::Json& existing = nullptr);
  AccountDialog(const AccountDialog&) = delete;
  AccountDialog& operator=(const AccountDialog&) = delete;

  // Null until a valid entry was saved; then the CollectorConfig that the validation built.
  common::Json result;
  tk::StringVar username;
  tk::StringVar limit;

  // Validates both fields: a warning (the dialog stays open) or the result and the window closed.
  void _save();

 private:
  std::string language_;
};

}  // namespace pinemoth::app
