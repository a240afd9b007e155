#pragma once
// The final-results screen: three summary cards, a search field, a sort choice and a table of at
// most ten results, with the reel of the selected row opened in the default web browser. It reads
// the reel store and never writes to it. Which rows show, and in which order, results_filter
// decides; saving the shown rows to a file is results_export's.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/results_export.hpp"
#include "app/results_filter.hpp"
#include "common/json.hpp"
#include "tk/widget.hpp"

namespace pinemoth::free_core {
class FreeDatabase;
}

namespace pinemoth::app {

class FreeApp;

// The table's columns, left to right: each keeps its width in pixels, and the table scrolls
// sideways when they do not fit.
struct ResultColumn {
  const char* id;
  const char* heading;  // catalog key
  int width;
};
inline constexpr ResultColumn RESULT_COLUMNS[] = {
    {"rank", "Rank", 55},           {"score", "Average score", 110}, {"username", "Account", 160},
    {"likes", "Likes", 85},         {"comments", "Comments", 85},    {"reposts", "Reposts", 85},
    {"published", "Published", 145}, {"shortcode", "Shortcode", 120},
};

// The screen is the themed frame itself (this Widget's path).
class FreeResultsView : public tk::Widget {
 public:
  // Builds the screen on `master` with the frame options (the results page passes padding 8) and
  // fills it from `database`. `window` is the main window when the screen lives in it: the
  // interface language is read from the screen's top-level window, "en" when that is no FreeApp.
  FreeResultsView(const tk::Widget& master, std::shared_ptr<free_core::FreeDatabase> database,
                  const tk::Options& frame_options = {}, const FreeApp* window = nullptr);
  ~FreeResultsView();
  FreeResultsView(const FreeResultsView&) = delete;
  FreeResultsView& operator=(const FreeResultsView&) = delete;

  // Re-reads the store and redraws the cards and the table. Store errors reach the caller.
  void refresh();
  // Refills the table from the rows last read, under the current search text and sort choice.
  void _render();
  // Opens the reel of the first selected row, or warns that nothing (or no address) is there.
  void _open_selected();
  // Ask for a file and save the rows the table shows; not bound to any control.
  void _export_csv();
  void _export_json();

  std::shared_ptr<free_core::FreeDatabase> database;
  Json _all_rows = Json::array();
  Json _display_rows = Json::array();
  tk::StringVar summary_var;
  std::vector<tk::Widget> _summary_labels;
  tk::StringVar search_var;
  tk::StringVar sort_var;
  std::vector<std::pair<std::string, std::string>> _sort_display_to_key;  // shown label -> choice
  tk::Widget tree;
  tk::StringVar status_var;

  // Widgets that tests and the page look at.
  tk::Widget title_label;
  tk::Widget toolbar;
  tk::Widget search_entry;
  tk::Widget sort_box;
  tk::Widget refresh_button;
  tk::Widget bottom_bar;
  tk::Widget open_button;
  tk::Widget status_label;
  tk::Widget sideways_scrollbar;  // under the table, shown while its columns do not fit

 private:
  void _build();
  // Whether the top-level window that holds the screen is the main window, whose attributes count.
  bool _in_main_window() const;
  std::string _language() const;
  void _warn(const std::string& key) const;
  void _show_warning(const std::string& message, const std::string& language,
                     const std::string& title = "هشدار") const;
  using Writer = void (*)(const Json&, const std::filesystem::path&);
  void _export(const std::string& extension, const std::string& type_label, const std::string& title,
               Writer writer, const std::string& status_prefix);

  const FreeApp* window_;
};

// A cell as the table draws it: a text with Arabic-script characters (a Persian or Arabic username,
// say) prepared for display as interface texts are, whatever the interface language; any other
// text, and any text when that preparation is unavailable, as stored.
std::string table_cell_text(const std::string& stored);
// The table's values for one result row, in column order, as drawn.
std::vector<std::string> result_table_values(const Json& row);
// A score as the table shows it: rounded to two places, shortest form, at least one decimal (12.0).
std::string score_text(const Json& score);

}  // namespace pinemoth::app
