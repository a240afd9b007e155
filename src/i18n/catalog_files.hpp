#pragma once
// The catalog data files of catalogs/, compiled into the program by the build (see
// embed_catalogs.cmake): the program needs no data folder of its own to show its texts.
#include <span>
#include <string_view>

namespace pinemoth::i18n {

struct CatalogFile {
  std::string_view catalog;   // folder name under catalogs/, e.g. "common_1"
  std::string_view language;  // file name without ".json", e.g. "de"
  std::string_view text;      // the file's bytes, UTF-8 JSON
};

// Every embedded file, ordered by catalog and language name.
std::span<const CatalogFile> catalog_files();

}  // namespace pinemoth::i18n
