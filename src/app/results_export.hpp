#pragma once
// Saving result rows to a file, and the status text that reports a finished save.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace pinemoth::app {

using common::Json;

// CSV in UTF-8 with a byte-order mark: the header of the nine result columns, then one record per
// row; every record ends with CR LF; a field is quoted only when it holds a comma, a quote or a
// line break. A missing key or a null gives an empty field; other keys are left out. The file is
// replaced durably (its old or its new content, never a part); an error of creating or writing it
// raises std::system_error naming the file.
void export_csv(const Json& rows, const std::filesystem::path& destination);

// A JSON array of the rows, each with all its keys in its own order, indented by 2, non-ASCII as
// itself, the platform's line ending, no final line break. Errors as for export_csv.
void export_json(const Json& rows, const std::filesystem::path& destination);

// The translated `prefix`, one blank and the text form of `value`, prepared for display as one text.
std::string _translated_status(std::string_view prefix, const Json& value, std::string_view language);

}  // namespace pinemoth::app
