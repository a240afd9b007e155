/*
 * Reads and writes the interface language in a JSON settings file. Both directions start from
 * read_settings_object, which turns any unreadable file into an empty object, so loading falls
 * back to "en" and saving changes one key of whatever was read.
 */
#include "i18n/language_file.hpp"

#include <stdexcept>

#include "common/json_form.hpp"
#include "i18n/languages.hpp"
#include "platform/durable_file.hpp"

namespace pinemoth::i18n {
namespace {

constexpr std::string_view language_key = "language";

// The file's object, or an empty one when there is no readable object.
common::Json read_settings_object(const std::filesystem::path& settings_path) {
  try {
    common::Json settings = common::read_json_file(settings_path);
    if (settings.is_object()) return settings;
  } catch (const std::exception&) {
  }
  return common::Json::object();
}

}  // namespace

std::string load_language(const std::filesystem::path& settings_path) {
  const common::Json settings = read_settings_object(settings_path);
  const auto found = settings.find(language_key);
  if (found == settings.end()) return "en";
  if (!found->is_string()) return "en";
  const std::string& code = found->get_ref<const std::string&>();
  return is_language(code) ? code : "en";
}

void save_language(const std::filesystem::path& settings_path, std::string_view language) {
  common::Json settings = read_settings_object(settings_path);
  // Only this key is assigned; the other settings go back into the file as they were read.
  settings[std::string(language_key)] = std::string(language_or_english(language));
  // A bare file name has no parent folder to create. This stands outside the `try`, so a folder
  // error reaches the caller unchanged.
  if (settings_path.has_parent_path()) std::filesystem::create_directories(settings_path.parent_path());
  try {
    platform::replace_file_durably(settings_path, common::to_file_text(settings));
  } catch (const std::filesystem::filesystem_error&) {
    throw std::runtime_error("Cannot write the interface settings file " + settings_path.string());
  }
}

}  // namespace pinemoth::i18n
