#pragma once
// The program's entry: its folders, fixed once at their first use, and the choice between the
// right-to-left self-test and the main window.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pinemoth::app {

// The folders as computed from the environment at the moment of the call. Computing them creates
// nothing on disk, and the per-user base is used as it is, without a test that it exists.
struct AppFolders {
  std::filesystem::path root;            // the program folder: config/ and assets/ beside the executable
  std::filesystem::path local_app_data;  // LOCALAPPDATA when set and not empty, else the platform's own
  std::filesystem::path app_data_dir;    // <local_app_data>/PinemothFree
  std::filesystem::path config;          // <app_data_dir>/config
  std::filesystem::path db_path;         // <app_data_dir>/data/free_reels.db
};
AppFolders compute_app_folders();

// The program's folders, computed at the first call (inside main, so that a failure there is the
// program's to report, not the loader's) and never changed afterwards. (The per-user base has no
// leading underscore: such a name followed by a capital is reserved in C++.)
const AppFolders& app_folders();
const std::filesystem::path& ROOT();
const std::filesystem::path& LOCAL_APPDATA();
const std::filesystem::path& APP_DATA_DIR();
const std::filesystem::path& CONFIG();
const std::filesystem::path& DB_PATH();

inline constexpr const char* rtl_self_test_option = "--rtl-self-test";

// Persian text to its display form; the self-test checks what this makes of its samples.
using DisplayPreparation = std::function<std::string(const std::string&)>;
std::string persian_display_form(const std::string& text);

// Checks the Persian display support on six samples: 0 when they all pass; 2 when a display form is
// empty or equal to its sample; 3 when the sample's number in ASCII digits is not one unbroken run
// of it; 4 when a Persian digit is left in it. The first failing check decides. Errors (the display
// support missing or failing) are not caught.
int _run_rtl_self_test(const DisplayPreparation& prepare = persian_display_form);

// The process's exit status for its argument list (the program's own path included): the self-test's
// code when any argument is exactly "--rtl-self-test" (1 when it raises), else the status of
// `window_mode`. Writes nothing in self-test mode.
using WindowMode = std::function<int()>;
int run_main(const std::vector<std::string>& arguments, const WindowMode& window_mode);

// What the user reads when the main window cannot be built: the error's own text (it names the
// settings file at fault) under a line that says the program could not start.
std::string start_failure_text(const std::string& error);

// Window mode: the main window and its event loop until the window is destroyed; 0 then, 1 after a
// description of what escaped the construction, on standard error and in a window of its own that
// the user closes.
int run_main_window();

}  // namespace pinemoth::app
