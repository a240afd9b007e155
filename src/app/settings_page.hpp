#pragma once
// The settings page: the Chrome executable's path (the window's chrome_var, in effect at once,
// saved or not) and the maximum reel age that validation accepts.
namespace pinemoth::app {

class FreeApp;

class SettingsPage {
 public:
  explicit SettingsPage(FreeApp& window) : window_(window) {}
  SettingsPage(const SettingsPage&) = delete;
  SettingsPage& operator=(const SettingsPage&) = delete;

  // Clears the content area and builds the page; the window's age_var is its age field.
  void show();
  // The browse button: a file dialog whose choice becomes the Chrome path; nothing is saved.
  void browse_chrome();
  // The save button: tests the age, saves both settings files and confirms.
  void save();

 private:
  FreeApp& window_;
};

}  // namespace pinemoth::app
