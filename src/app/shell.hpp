#pragma once
// The shell: the permanent frame of the main window (sidebar with the brand, the navigation and the
// language picker; header band; the content area into which every page builds), and the helpers
// that every page uses to clear that area, scroll and head itself.
#include <functional>
#include <string>
#include <vector>

#include "tk/widget.hpp"

namespace pinemoth::app {

class FreeApp;

struct NavigationButton {
  tk::Widget button;
  std::string label;  // the untranslated navigation label
};

class Shell {
 public:
  explicit Shell(FreeApp& window) : window_(window) {}
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Lays the frame out inside the window's container; a run that is active locks its pages.
  void build();
  // Marks the button of `label` as the current page and opens the page.
  void navigate(const std::function<void()>& open, const std::string& label);
  // Locks (or unlocks) the pages that a run must not change.
  void set_restricted_navigation(bool disabled);
  // Empties the content area.
  void clear();
  // Applies the picker's language: stores it, rebuilds the shell and opens the dashboard.
  void change_language();
  // A vertically scrolling page in the content area, the mouse wheel scrolling it application-wide
  // until the page is destroyed; returns the frame that the page builds into.
  tk::Widget scrollable_page(int padding = 12);
  // The title line of a page: `title` is a catalog key.
  void page_heading(const tk::Widget& parent, const std::string& title);

  // The navigation buttons of the current shell, in sidebar order.
  const std::vector<NavigationButton>& navigation_buttons() const { return nav_buttons_; }
  // The sidebar's mark image; not valid() when there is none.
  const tk::Photo& brand() const { return brand_; }
  // The language picker of the current shell.
  const tk::Widget& language_picker() const { return picker_; }

 private:
  void wheel_scroll(const tk::Widget& canvas, const tk::Event& event);

  FreeApp& window_;
  std::vector<NavigationButton> nav_buttons_;
  tk::Photo brand_;
  tk::Widget picker_;
};

}  // namespace pinemoth::app
