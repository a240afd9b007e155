#pragma once
// The interface language chosen by the user, kept in "ui_settings.json" of the per-user settings
// folder under the key "language". Reading never fails and falls back to English; writing keeps
// whatever else a readable file holds, in its order.
#include <filesystem>
#include <string>
#include <string_view>

namespace pinemoth::i18n {

// The stored code when it is exactly one of the interface languages; "en" for anything else (no
// file, unreadable, not UTF-8, not JSON, a byte-order mark, no object, no or another code).
std::string load_language(const std::filesystem::path& settings_path);

// Stores `language` ("en" when it is no interface language), creating the folders. The file is
// replaced durably: it holds its old or its new text, never a part. A file that cannot be read as
// a JSON object is replaced by one holding only the language. Failures to create the folder or to
// write the file are raised.
void save_language(const std::filesystem::path& settings_path, std::string_view language);

}  // namespace pinemoth::i18n
