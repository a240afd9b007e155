#pragma once
// The final-results page: hosts a new results screen (results_view.hpp) each time it is shown.
namespace pinemoth::app {

class FreeApp;

class ResultsPage {
 public:
  explicit ResultsPage(FreeApp& window) : window_(window) {}
  ResultsPage(const ResultsPage&) = delete;
  ResultsPage& operator=(const ResultsPage&) = delete;

  // Clears the content area and builds the page; the window's results is its screen.
  void show();

 private:
  FreeApp& window_;
};

}  // namespace pinemoth::app
