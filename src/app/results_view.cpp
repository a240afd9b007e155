/*
 * Builds the final-results screen from Tk widgets and keeps it in step with the store. Control
 * starts in the constructor: _build creates the variables, cards and table, and refresh then fills
 * them, so that order is fixed. refresh copies the stored rows into _all_rows, and _render derives
 * _display_rows from them and redraws the table; a search edit or a new sort choice reruns only
 * _render, without reading the store. Opening a reel and exporting both work on _display_rows, so
 * they act on what the table shows.
 */
#include "app/results_view.hpp"

#include <filesystem>
#include <system_error>

#include "app/free_app.hpp"
#include "app/row_layout.hpp"
#include "app/ui_dialogs.hpp"
#include "app/layout_scale.hpp"
#include "common/lenient.hpp"
#include "free_core/free_database.hpp"
#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/translate.hpp"
#include "platform/interface_font.hpp"
#include "platform/utf8_path.hpp"
#include "platform/web_browser.hpp"

namespace pinemoth::app {
namespace {

// Stored values are shown as they are; missing, null and empty all show as nothing.
std::string stored_text(const Json& row, std::string_view key) {
  const Json value = common::value_or_null(row, key);
  return value.is_null() ? std::string() : common::text_form(value);
}

// Goes through _safe_int, so unlike stored_text a missing or unreadable count shows as 0 and not
// as an empty cell; a stored "12.9" shows as 12.
std::string count_text(const Json& row, std::string_view key) {
  return std::to_string(_safe_int(common::value_or_null(row, key)));
}

// Family, size and weight form one Tcl list, so a family name with a blank, such as Segoe UI,
// stays a single element.
tk::Value font(const std::string& family, int size, const char* weight) { return tk::Value{family, size, weight}; }

}  // namespace

// A missing, empty or non-numeric score counts as 0.0, so this cell is never blank, while a
// missing rank is.
std::string score_text(const Json& score) {
  const double value = common::is_truthy(score) ? common::to_decimal_number(score).value_or(0.0) : 0.0;
  // In the shortest form that reads back: 12.5, not 12.50.
  return common::decimal_text(common::round_to_hundredths(value));
}

std::string table_cell_text(const std::string& stored) {
  // Persian and Arabic are prepared alike: a text in Arabic script gets a right-to-left paragraph,
  // any other text comes back as it is.
  try {
    return i18n::display_text(stored, "fa");
  } catch (const i18n::RTLProcessingError&) {
    return stored;
  }
}

// Tk assigns cell values by position, so this order must follow RESULT_COLUMNS: free_rank fills
// "rank" and taken_at fills "published". A column added there needs its value at the same place
// here.
std::vector<std::string> result_table_values(const Json& row) {
  std::vector<std::string> values = {
      stored_text(row, "free_rank"), score_text(common::value_or_null(row, "free_score")),
      stored_text(row, "username"),  count_text(row, "likes"),
      count_text(row, "comments"),   count_text(row, "reposts"),
      stored_text(row, "taken_at"),  stored_text(row, "shortcode")};
  for (std::string& value : values) value = table_cell_text(value);
  return values;
}

FreeResultsView::FreeResultsView(const tk::Widget& master, std::shared_ptr<free_core::FreeDatabase> database_,
                                 const tk::Options& frame_options, const FreeApp* window)
    : tk::Widget(master.create("ttk::frame", frame_options)), database(std::move(database_)), window_(window) {
  _build();
  refresh();
}

FreeResultsView::~FreeResultsView() {
  // The screen's callbacks point at this object: its widgets must not outlive it.
  try {
    // The frame may already be gone, for example when the content area was cleared before this
    // object was released. A Tcl error is swallowed because an exception leaving a destructor
    // would end the program.
    if (exists()) destroy();
  } catch (const tk::TclError&) {
  }
}

bool FreeResultsView::_in_main_window() const {
  // The null test comes first because a screen may be built without a main window. Comparing
  // top-level paths also gives false for a screen placed in another window, even if window_ is
  // set.
  return window_ != nullptr && interp().eval({"winfo", "toplevel", path()}) == window_->path();
}

// Read anew at each call, so warnings and status texts follow the window's current language, while
// labels made in _build keep the language of that moment.
std::string FreeResultsView::_language() const { return _in_main_window() ? window_->lang : "en"; }

void FreeResultsView::_warn(const std::string& key) const {
  const std::string language = _language();
  _show_warning(i18n::translate(key, language, i18n::ApplyBidi::no), language);
}

void FreeResultsView::_show_warning(const std::string& message, const std::string& language,
                                    const std::string& title) const {
  // Over the top-level window that holds the screen; the main window lends its interface font.
  if (_in_main_window()) {
    show_localized_warning(*window_, message, language, title);
  } else {
    show_localized_warning(tk::Widget(interp(), interp().eval({"winfo", "toplevel", path()})), message, language,
                           title);
  }
}

void FreeResultsView::_build() {
  const std::string language = _language();
  const auto tr = [&](const char* key) { return i18n::translate(key, language); };
  const bool rtl = i18n::is_right_to_left(language);
  const char* anchor = rtl ? "e" : "w";
  // Every row is packed from this side, so creation order is reading order: in a right-to-left
  // language the first widget packed stands at the far right.
  const char* side = rtl ? "right" : "left";
  tk::Interp& tcl = interp();

  summary_var = tk::StringVar(tcl, "");
  tcl.call({"grid", "columnconfigure", path(), 0, "-weight", 1});
  // Only row 2, the table's panel, takes extra height; title, cards and bottom bar keep their own.
  tcl.call({"grid", "rowconfigure", path(), 2, "-weight", 1});

  title_label = create("ttk::label", {"-text", tr("Pinemoth Free — Final Results"), "-font",
                                      font(platform::interface_font_family("Segoe UI"), 18, "bold"), "-style", "PageTitle.TLabel", "-anchor", anchor});
  title_label.grid({"-row", 0, "-column", 0, "-sticky", "ew", "-padx", px(*this, 12), "-pady", px(*this, 0, 6)});

  const tk::Widget summary = create("ttk::frame");
  summary.grid({"-row", 1, "-column", 0, "-sticky", "ew", "-padx", px(*this, 12), "-pady", px(*this, 6)});
  const char* card_keys[] = {"Collected", "Valid", "Results"};
  for (int column = 0; column < 3; ++column) {
    tcl.call({"grid", "columnconfigure", summary.path(), column, "-weight", 1});
    const tk::Widget card =
        summary.create("ttk::labelframe", {"-text", tr(card_keys[column]), "-padding", px(*this, 10, 6)});
    card.grid({"-row", 0, "-column", column, "-sticky", "nsew", "-padx", px(*this, 4)});
    const tk::Widget value =
        card.create("ttk::label", {"-text", "0", "-font", font(platform::interface_font_family("Segoe UI"), 18, "bold"), "-foreground", "#006fb8"});
    value.pack({"-anchor", "center"});
    // refresh fills these labels by index, so the cards must stay in the order collected, valid,
    // results.
    _summary_labels.push_back(value);
  }

  const tk::Widget panel = create("ttk::labelframe", {"-text", tr("Basic Classification"), "-padding", px(*this, 10)});
  panel.grid({"-row", 2, "-column", 0, "-sticky", "nsew", "-padx", px(*this, 12), "-pady", px(*this, 6)});
  tcl.call({"grid", "columnconfigure", panel.path(), 0, "-weight", 1});
  tcl.call({"grid", "rowconfigure", panel.path(), 1, "-weight", 1});

  // The tool bar keeps its controls whole in a narrow window: the search field and the sort
  // controls stand side by side where they fit, else the sort controls go to a line of their own.
  toolbar = panel.create("ttk::frame");
  toolbar.grid({"-row", 0, "-column", 0, "-sticky", "ew", "-pady", px(*this, 0, 8)});
  const tk::Widget search_group = toolbar.create("ttk::frame");
  search_group.pack({"-side", side});
  const tk::Widget sort_group = toolbar.create("ttk::frame");
  sort_group.pack({"-side", side});
  keep_row_flowing(toolbar, {search_group, sort_group}, side);

  search_group.create("ttk::label", {"-text", tr("Search account / shortcode:")}).pack({"-side", side});
  // Given its value before the write trace is added below; a traced write at this point would run
  // _render before sort_var and tree exist.
  search_var = tk::StringVar(tcl, "");
  search_entry = search_group.create("ttk::entry", {"-textvariable", search_var, "-width", 28});
  search_entry.pack({"-side", side, "-padx", px(*this, 6, 14)});
  // The trace outlives no screen: it goes with the variable's window below.
  tcl.call({"trace", "add", "variable", search_var.name(), "write", tk::callback([this] { _render(); })}, path());
  sort_group.create("ttk::label", {"-text", tr("Sort:")}).pack({"-side", side});

  std::vector<tk::Value> sort_labels;
  for (const SortField& field : SORT_FIELDS) {
    const std::string shown = i18n::translate(field.choice, language);
    // The combobox hands back only the translated label, so _render needs this pair to find the
    // untranslated choice that filter_results expects.
    _sort_display_to_key.emplace_back(shown, std::string(field.choice));
    sort_labels.emplace_back(shown);
  }
  // Translated by the same call as the list entries, so the initial text equals one of the labels
  // exactly.
  sort_var = tk::StringVar(tcl, i18n::translate("Rank", language));
  sort_box = sort_group.create("ttk::combobox", {"-state", "readonly", "-textvariable", sort_var, "-width", 14,
                                                 "-values", tk::Value(sort_labels)});
  sort_box.pack({"-side", side, "-padx", px(*this, 6)});
  // The event comes from a choice made by the user. Setting sort_var from code redraws nothing
  // until _render is called.
  sort_box.bind("<<ComboboxSelected>>", [this](const tk::Event&) {
    _render();
    return tk::Propagation::proceed;
  });
  refresh_button =
      sort_group.create("ttk::button", {"-text", tr("Refresh"), "-command", tk::callback([this] { refresh(); })});
  refresh_button.pack({"-side", side, "-padx", px(*this, 4)});

  std::vector<tk::Value> column_ids;
  for (const ResultColumn& column : RESULT_COLUMNS) column_ids.emplace_back(column.id);
  tree = panel.create("ttk::treeview", {"-columns", tk::Value(column_ids), "-show", "headings", "-height", 16});
  for (const ResultColumn& column : RESULT_COLUMNS) {
    tree.call({"heading", column.id, "-text", tr(column.heading)});
    // The widths are scaled by px like the paddings, so the columns grow with the rest of the
    // layout.
    tree.call({"column", column.id, "-width", px(*this, column.width), "-anchor", "center"});
  }
  tree.grid({"-row", 1, "-column", 0, "-sticky", "nsew"});
  const tk::Widget scrollbar =
      panel.create("ttk::scrollbar", {"-orient", "vertical", "-command", tk::Value{tree.path(), "yview"}});
  scrollbar.grid({"-row", 1, "-column", 1, "-sticky", "ns"});
  tree.configure({"-yscrollcommand", tk::Value{scrollbar.path(), "set"}});
  // The columns keep their widths: where they do not fit, the table scrolls sideways, with a
  // scrollbar under it that shows only then.
  sideways_scrollbar =
      panel.create("ttk::scrollbar", {"-orient", "horizontal", "-command", tk::Value{tree.path(), "xview"}});
  // The callback captures a copy of the widget handle, so it does not reach through this object.
  const tk::Widget sideways = sideways_scrollbar;
  const std::string report_view = tcl.command(
      std::function<tk::Value(const std::vector<tk::Value>&)>([sideways](const std::vector<tk::Value>& view) {
        if (view.size() < 2 || !sideways.exists()) return tk::Value();
        // Tk reports the visible part as two fractions. The columns total 845 pixels unscaled; in
        // a view 676 wide the fractions are 0.0 and 0.8, so the scrollbar appears, and at 0.0 and
        // 1.0 it is taken away.
        const bool whole = view[0].to_double() <= 0.0 && view[1].to_double() >= 1.0;
        if (whole)
          sideways.interp().call({"grid", "remove", sideways.path()});
        else
          sideways.grid({"-row", 2, "-column", 0, "-sticky", "ew"});
        // Also set while hidden, so the slider is right when the scrollbar returns.
        sideways.call({"set", view[0], view[1]});
        return tk::Value();
      }),
      tree.path());
  tree.configure({"-xscrollcommand", report_view});
  // The first press of the double click has already selected the row through Tk's own treeview
  // binding, so _open_selected finds it.
  tree.bind("<Double-1>", [this](const tk::Event&) {
    _open_selected();
    return tk::Propagation::proceed;
  });

  bottom_bar = create("ttk::frame");
  bottom_bar.grid({"-row", 3, "-column", 0, "-sticky", "ew", "-padx", px(*this, 12), "-pady", px(*this, 4, 4)});
  open_button = bottom_bar.create("ttk::button", {"-text", tr("Open selected Reel"), "-style", "Primary.TButton",
                                                  "-command", tk::callback([this] { _open_selected(); })});
  open_button.pack({"-side", side, "-padx", px(*this, 4)});
  status_var = tk::StringVar(tcl, tr("Double-click a row to open its Instagram Reel."));
  status_label = bottom_bar.create("ttk::label", {"-textvariable", status_var, "-style", "Muted.TLabel"});
  status_label.pack({"-side", side, "-padx", px(*this, 10)});
  // The status line goes under the button where both do not fit, also after a longer status text.
  const std::function<void()> lay_out_bottom_bar = keep_row_flowing(bottom_bar, {open_button, status_label}, side);
  // Tk runs the newest trace first, so at this moment the label has not yet taken the new text.
  // Putting the layout off to the event loop lets it measure the label's new width.
  tcl.call({"trace", "add", "variable", status_var.name(), "write",
            tk::callback([this, lay_out_bottom_bar] { interp().after(0, lay_out_bottom_bar); })},
           path());
}

void FreeResultsView::refresh() {
  // Both store reads finish before any member changes, so an error from either leaves the previous
  // rows and table in place.
  Json rows = database->get_results();
  const std::size_t collected = database->get_reels().size();
  _all_rows = std::move(rows);
  const std::size_t valid = _all_rows.size();
  // With 37 reels and 14 stored results the cards read 37, 14 and 10. The last one ignores the
  // search text, so it stays 10 when a search narrows the table to three rows.
  const std::size_t results = std::min(valid, MAX_DISPLAY_RESULTS);

  const std::string language = _language();
  const std::size_t counts[] = {collected, valid, results};
  const char* keys[] = {"Collected", "Valid", "Results"};
  std::string summary;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) summary += "   ";
    // The phrases are joined unprepared and the whole line is prepared once below, so that labels
    // and numbers are ordered as one text.
    summary += i18n::translate(keys[i], language, i18n::ApplyBidi::no) + ": " + std::to_string(counts[i]);
  }
  summary_var.set(i18n::display_text(summary, language));
  for (int i = 0; i < 3; ++i) _summary_labels[i].configure({"-text", std::to_string(counts[i])});
  _render();
}

void FreeResultsView::_render() {
  // Also the fallback when the shown text matches no label.
  std::string key = "Rank";
  const std::string shown = sort_var.get();
  for (const auto& [label, choice] : _sort_display_to_key) {
    if (label == shown) {
      key = choice;
      break;
    }
  }
  // filter_results cuts to the ten best-ranked rows before it searches, so a search never brings
  // up a row ranked eleventh.
  _display_rows = filter_results(_all_rows, search_var.get(), key);

  // The child list goes in as one argument, as Tk's delete expects, and may be empty. Rebuilding
  // the items also drops the selection, so a row must be selected again after each redraw.
  tree.call({"delete", tree.call({"children", ""})});
  for (const Json& row : _display_rows) {
    std::vector<tk::Value> values;
    for (std::string& text : result_table_values(row)) values.emplace_back(std::move(text));
    // Items are known by their shortcode; a row without one (no stored result lacks it) gets an
    // identifier of Tk's choosing rather than failing the whole table.
    const std::string shortcode = stored_text(row, "shortcode");
    // Tk takes the identifier only right after the position.
    std::vector<tk::Value> words{"insert", "", "end"};
    // The identifier is the stored shortcode, not the cell text prepared for display, because
    // _open_selected compares it with the row's field. Tk rejects an identifier already in the
    // tree, so shortcodes must differ among the shown rows.
    if (!shortcode.empty()) words.insert(words.end(), {"-id", shortcode});
    // The values travel as one list, so a text with blanks stays in its own cell.
    words.insert(words.end(), {"-values", tk::Value(values)});
    tree.call(words);
  }
}

void FreeResultsView::_open_selected() {
  const std::vector<tk::Value> selection = tree.call({"selection"}).items();
  if (selection.empty()) {
    _warn("Select a Reel first.");
    return;
  }
  // The selection comes back in table order, so the first item is the topmost selected row.
  const std::string chosen = selection.front().str();
  for (const Json& row : _display_rows) {
    if (stored_text(row, "shortcode") != chosen) continue;
    const std::string url = stored_text(row, "url");
    // Only an address accepted here reaches the browser. An empty or refused one leaves the loop
    // and ends in the same warning as a selected item that matches no row.
    if (platform::is_web_address(url)) {
      platform::open_in_default_browser(url);
      return;
    }
    break;
  }
  _warn("No URL is available for this Reel.");
}

void FreeResultsView::_export_csv() {
  _export(".csv", "CSV file", "Export current results as CSV", export_csv, "CSV exported:");
}

void FreeResultsView::_export_json() {
  _export(".json", "JSON file", "Export current results as JSON", export_json, "JSON exported:");
}

// Shared by both formats; the writer is export_csv or export_json. It receives _display_rows, so
// the file holds at most ten rows, narrowed by the search and in the table's order.
void FreeResultsView::_export(const std::string& extension, const std::string& type_label, const std::string& title,
                              Writer writer, const std::string& status_prefix) {
  const std::string pattern = "*" + extension;
  const std::string chosen =
      interp().eval({"tk_getSaveFile", "-defaultextension", extension, "-filetypes",
                     tk::Value{tk::Value{file_dialog_text(type_label, _language()), pattern}}, "-title",
                     i18n::translate(title, _language(), i18n::ApplyBidi::no)});
  // An empty answer means the dialog was cancelled: nothing is written and the status line keeps
  // its text.
  if (chosen.empty()) return;
  try {
    const std::filesystem::path destination = platform::utf8_path(chosen);
    writer(_display_rows, destination);
    // Reached only once the writer has returned, so a failed save never reports success. Only the
    // file name is shown, and setting the variable also triggers the bottom bar's new layout.
    status_var.set(_translated_status(status_prefix, destination.filename().string(), _language()));
  } catch (const std::system_error& error) {
    const std::string language = _language();
    // For a failed write, the message holds the destination path and the system's reason, as
    // write_whole_file composes them.
    _show_warning(error.what(), language, "خطا");
  }
}

}  // namespace pinemoth::app
