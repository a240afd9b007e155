/*
 * Turns the embedded JSON files into lookup tables and throws at the first file or row that breaks
 * the format. build_catalogs fetches each catalog through load_named, which checks the row count,
 * and load_catalog, which holds every language's keys against those of en.json. The common
 * literals are merged first, then the extra and audit catalogs are laid over them to give one
 * table per language. catalogs() does this on first use and hands out the same object afterwards,
 * while quoted_literal makes the keys in error messages readable.
 */
#include "i18n/catalogs.hpp"

#include <unicode/uchar.h>

#include <cstdio>
#include <exception>

#include "common/json_form.hpp"
#include "i18n/unicode_text.hpp"

namespace pinemoth::i18n {
namespace {

// The result points into the array behind `files`, so it lasts only as long as that array does.
const CatalogFile* find_file(std::span<const CatalogFile> files, std::string_view catalog,
                             std::string_view language) {
  for (const CatalogFile& file : files) {
    if (file.catalog == catalog && file.language == language) return &file;
  }
  return nullptr;
}

std::string file_name(std::string_view catalog, std::string_view language) {
  return "catalogs/" + std::string(catalog) + "/" + std::string(language) + ".json";
}

// The file as a JSON object of texts.
common::Json read_catalog_file(std::span<const CatalogFile> files, std::string_view catalog,
                               std::string_view language) {
  const std::string name = file_name(catalog, language);
  const CatalogFile* file = find_file(files, catalog, language);
  if (file == nullptr) throw CatalogDataError(name + ": missing");
  common::Json rows;
  // Parser errors are rethrown as CatalogDataError with the file name in front, so callers meet
  // one exception type for bad files and can tell which one failed.
  try {
    rows = common::parse_json_text(file->text);
  } catch (const std::exception& error) {
    throw CatalogDataError(name + ": " + error.what());
  }
  if (!rows.is_object()) throw CatalogDataError(name + ": not a JSON object");
  for (const auto& [key, value] : rows.items()) {
    if (!value.is_string()) throw CatalogDataError(name + ": the value of " + quoted_literal(key) + " is no text");
  }
  return rows;
}

// Dropping the first entry, "fa", shifts the values of a Persian-keyed row by one: "en" is value 0
// there but value 1 in an English-keyed row.
std::span<const std::string_view> value_languages(KeyedBy keyed_by) {
  std::span<const std::string_view> all(LANGUAGES);
  return keyed_by == KeyedBy::persian ? all.subspan(1) : all;
}

// The blank is tested first because it is itself a U_SPACE_SEPARATOR and would be escaped below.
// Other spaces stay escaped, so a no-break space in a key shows up as \xa0.
bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// Only en.json is named in the error, since load_catalog has already made sure that the other
// languages hold the same number of rows.
Catalog load_named(std::span<const CatalogFile> files, std::string_view catalog, KeyedBy keyed_by,
                   std::size_t expected_rows) {
  Catalog rows = load_catalog(files, catalog, keyed_by);
  // A duplicate key in a file collapses two rows into one; the row count gives that away.
  if (rows.size() != expected_rows) {
    throw CatalogDataError(file_name(catalog, "en") + ": " + std::to_string(rows.size()) +
                           " rows instead of " + std::to_string(expected_rows));
  }
  return rows;
}

}  // namespace

Catalog load_catalog(std::span<const CatalogFile> files, std::string_view catalog, KeyedBy keyed_by) {
  const common::Json english = read_catalog_file(files, catalog, "en");
  Catalog result;
  // One value list per English row. Each pass over a language appends one text to every list, so a
  // text's index in its list follows the order of value_languages.
  std::vector<std::vector<std::string>> values(english.size());
  for (const std::string_view language : value_languages(keyed_by)) {
    const common::Json rows = language == "en" ? english : read_catalog_file(files, catalog, language);
    auto expected = english.items().begin();
    std::size_t row = 0;
    for (const auto& [key, value] : rows.items()) {
      // The row count is tested first so that `expected` is not read past the last English key
      // when this file has more rows. With keys a, b, c in en.json, a file holding a, c fails at
      // row 2.
      if (row == english.size() || key != expected.key()) {
        throw CatalogDataError(file_name(catalog, language) + ": row " + std::to_string(row + 1) +
                               " is " + quoted_literal(key) + ", not the key of en.json");
      }
      values[row++].push_back(value.get<std::string>());
      ++expected;
    }
    // Here the file ended early but matched so far, so `expected` stands at the first key it
    // lacks: with a, b against a, b, c the message names 'c'.
    if (row != english.size()) {
      throw CatalogDataError(file_name(catalog, language) + ": lacks " + quoted_literal(expected.key()));
    }
  }
  std::size_t row = 0;
  for (const auto& [key, value] : english.items()) result.set(key, std::move(values[row++]));
  return result;
}

Catalog merge_literals(std::span<const Catalog> literals) {
  Catalog merged;
  for (const Catalog& literal : literals) {
    for (const auto& [key, values] : literal.rows()) merged.set(key, values);
  }
  return merged;
}

// The order of the merges matters: a key found in several catalogs ends up with the text of the
// last one, so audit_notice wins over audit, audit over extra and extra over common.
std::array<LanguageTable, LANGUAGES.size()> build_translations(const Catalog& common,
                                                               const Catalog& extra,
                                                               const Catalog& audit,
                                                               const Catalog& audit_notice) {
  std::array<LanguageTable, LANGUAGES.size()> tables;
  auto merge = [&tables](const Catalog& catalog, bool check_count) {
    for (const auto& [key, values] : catalog.rows()) {
      if (check_count && values.size() != persian_keyed_value_count) {
        throw TranslationCountError("Translation count mismatch for: " + quoted_literal(key));
      }
      // Value p - 1 belongs to the language at position p; "fa" (position 0) keeps no entries.
      for (std::size_t p = 1; p <= values.size() && p < LANGUAGES.size(); ++p) {
        tables[p].set(key, values[p - 1]);
      }
    }
  };
  merge(common, false);
  merge(extra, false);
  merge(audit, true);
  merge(audit_notice, true);
  return tables;
}

Catalogs build_catalogs(std::span<const CatalogFile> files) {
  Catalogs built;
  const std::array<std::pair<std::string_view, std::size_t>, 4> literals = {
      {{"common_1", 74}, {"common_2", 36}, {"common_3", 31}, {"common_4", 16}}};
  // The expected counts are part of the check: adding or removing a row in a catalog's files means
  // changing its number here too.
  for (std::size_t i = 0; i < literals.size(); ++i) {
    built.COMMON_LITERALS[i] = load_named(files, literals[i].first, KeyedBy::persian, literals[i].second);
  }
  // The four literals hold 157 rows together; COMMON has fewer when they share keys.
  built.COMMON = merge_literals(built.COMMON_LITERALS);
  built.EXTRA = load_named(files, "extra", KeyedBy::persian, 88);
  built.AUDIT_TRANSLATIONS = load_named(files, "audit", KeyedBy::persian, 41);
  built.AUDIT_NOTICE_TRANSLATIONS = load_named(files, "audit_notice", KeyedBy::persian, 6);
  built.TRANSLATIONS = build_translations(built.COMMON, built.EXTRA, built.AUDIT_TRANSLATIONS,
                                          built.AUDIT_NOTICE_TRANSLATIONS);
  built.ENGLISH_COMMON = load_named(files, "english_common", KeyedBy::english, 92);
  built.PERSIAN_EXTRA = load_named(files, "persian_extra", KeyedBy::persian, 57);
  built.PRO_INTRO_TRANSLATIONS = load_named(files, "pro_intro", KeyedBy::persian, 31);
  // This catalog is keyed in English, so its row has nine values and position p needs no shift.
  // Row 0 exists because load_named insisted on exactly one row.
  const Catalog notice = load_named(files, "diagnostic_omitted", KeyedBy::english, 1);
  for (std::size_t p = 0; p < LANGUAGES.size(); ++p) built.DIAGNOSTIC_OMITTED[p] = notice.rows()[0].second[p];
  return built;
}

// The initialisation of a local static runs once even when several threads call at the same time;
// the others wait for it.
const Catalogs& catalogs() {
  // A build that throws is tried again, and fails again the same way, on the next call.
  static const Catalogs built = build_catalogs(catalog_files());
  return built;
}

std::string quoted_literal(std::string_view text) {
  std::string out = "'";
  for (const char32_t c : to_code_points(text)) {
    // The longest escape, \U with eight digits, takes 10 characters and the closing null.
    char escape[16] = {};
    switch (c) {
      // `continue` goes on with the next character of the loop, past the general escaping below.
      case U'\\': out += "\\\\"; continue;
      case U'\'': out += "\\'"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      default: break;
    }
    if (is_printable(c)) {
      out += to_utf8(std::u32string_view(&c, 1));
      continue;
    }
    const auto code = static_cast<unsigned>(c);
    if (code <= 0xFF) {
      std::snprintf(escape, sizeof escape, "\\x%02x", code);
    } else if (code <= 0xFFFF) {
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
    } else {
      std::snprintf(escape, sizeof escape, "\\U%08x", code);
    }
    out += escape;
  }
  return out + "'";
}

}  // namespace pinemoth::i18n
