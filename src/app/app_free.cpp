#include "app/app_free.hpp"

#include <cstdlib>

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <string_view>
#include <system_error>

#include "app/free_app.hpp"
#include "app/ui_dialogs.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/unicode_text.hpp"
#include "platform/user_dirs.hpp"

namespace pinemoth::app {
namespace {

std::filesystem::path resolved(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
  return error ? folder : path;
}

// Persian samples of the kinds of text the interface shows: counts, a number inside a sentence, a
// number in brackets after a word with a zero-width non-joiner, a number after a colon.
constexpr std::array<std::string_view, 6> self_test_samples = {
    "۱ حساب",
    "تا ۱۰ حساب",
    "تا ۲ مرحله، قابل تنظیم",
    "۱۰ ریلز",
    "نسخه حرفه\u200Cای (تا ۱۰ حساب)",
    "حداکثر تعداد ریلز: ۵۰",
};

bool is_persian_digit(char32_t c) { return c >= 0x06F0 && c <= 0x06F9; }

// The sample's digits (numeric type Decimal or Digit) in their order, Persian ones in ASCII.
std::string expected_digits(std::string_view sample) {
  std::u32string digits;
  for (const char32_t c : i18n::to_code_points(sample)) {
    const int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT) continue;
    digits.push_back(is_persian_digit(c) ? U'0' + (c - 0x06F0) : c);
  }
  return i18n::to_utf8(digits);
}

bool holds_persian_digit(std::string_view text) {
  const std::u32string code_points = i18n::to_code_points(text);
  return std::any_of(code_points.begin(), code_points.end(), is_persian_digit);
}

}  // namespace

AppFolders compute_app_folders() {
  AppFolders folders;
  folders.root = resolved(platform::executable_dir());
  folders.local_app_data = platform::local_app_data_dir();
  folders.app_data_dir = folders.local_app_data / "PinemothFree";
  folders.config = folders.app_data_dir / "config";
  folders.db_path = folders.app_data_dir / "data" / "free_reels.db";
  return folders;
}

const AppFolders& app_folders() {
  static const AppFolders folders = compute_app_folders();
  return folders;
}

const std::filesystem::path& ROOT() { return app_folders().root; }
const std::filesystem::path& LOCAL_APPDATA() { return app_folders().local_app_data; }
const std::filesystem::path& APP_DATA_DIR() { return app_folders().app_data_dir; }
const std::filesystem::path& CONFIG() { return app_folders().config; }
const std::filesystem::path& DB_PATH() { return app_folders().db_path; }

std::string persian_display_form(const std::string& text) { return i18n::display_text(text, "fa"); }

int _run_rtl_self_test(const DisplayPreparation& prepare) {
  i18n::ensure_rtl_support("fa");
  for (const std::string_view sample : self_test_samples) {
    const std::string display = prepare(std::string(sample));
    if (display.empty() || display == sample) return 2;
    const std::string digits = expected_digits(sample);
    if (!digits.empty() && display.find(digits) == std::string::npos) return 3;
    if (holds_persian_digit(display)) return 4;
  }
  return 0;
}

int run_main(const std::vector<std::string>& arguments, const WindowMode& window_mode) {
  if (std::find(arguments.begin(), arguments.end(), rtl_self_test_option) != arguments.end()) {
    try {
      return _run_rtl_self_test();
    } catch (...) {
      return 1;
    }
  }
  return window_mode();
}

std::string start_failure_text(const std::string& error) { return "Pinemoth Free could not start.\n\n" + error; }

int run_main_window() {
  try {
    FreeApp app;
    app.mainloop();
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    // Started from a menu, the program has no console: the reason is shown in a window of its own
    // (the main window is gone with its interpreter), where a display can be had.
    try {
      tk::Interp tk;
      show_start_failure(tk, start_failure_text(error.what()));
    } catch (const std::exception&) {
    }
    return 1;
  }
  // A pipeline worker may still be running: the process ends without waiting for it, and without
  // the static destructors that the worker could still be using.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(0);
}

}  // namespace pinemoth::app
