#pragma once
// The dashboard: the counts of accounts, collected reels and final results at the moment it is
// built, the stages coloured by the last run's stage, the start button and the run status line.
namespace pinemoth::app {

class FreeApp;

class DashboardPage {
 public:
  explicit DashboardPage(FreeApp& window) : window_(window) {}
  DashboardPage(const DashboardPage&) = delete;
  DashboardPage& operator=(const DashboardPage&) = delete;

  // Clears the content area and builds the page; the window's start_btn becomes its start button.
  void show();

 private:
  FreeApp& window_;
};

}  // namespace pinemoth::app
