#pragma once
// The getting-started guide: the catalog's guide text, read-only.
namespace pinemoth::app {

class FreeApp;

class GuidePage {
 public:
  explicit GuidePage(FreeApp& window) : window_(window) {}
  GuidePage(const GuidePage&) = delete;
  GuidePage& operator=(const GuidePage&) = delete;

  // Clears the content area and builds the page.
  void show();

 private:
  FreeApp& window_;
};

}  // namespace pinemoth::app
