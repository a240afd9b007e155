#pragma once
// The Professional edition page: its banner with the maker's contact links, the comparison of the
// two editions and the upgrade button (what it shows: pro_page_content.hpp).
namespace pinemoth::app {

class FreeApp;

class ProPage {
 public:
  explicit ProPage(FreeApp& window) : window_(window) {}
  ProPage(const ProPage&) = delete;
  ProPage& operator=(const ProPage&) = delete;

  // Clears the content area and builds the page.
  void show();

 private:
  FreeApp& window_;
};

}  // namespace pinemoth::app
