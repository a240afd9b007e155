#pragma once
// The translation catalogs of the whole interface. Every fixed text a screen shows is written in
// the code as its catalog key (a Persian or an English phrase) and looked up by `translate`.
//
// The rows live in catalogs/<catalog>/<language>.json and are compiled into the program; they are
// built into the tables below once, on first use, and never change afterwards, so any thread may
// read them.
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/catalog_files.hpp"
#include "i18n/languages.hpp"
#include "i18n/ordered_table.hpp"

namespace pinemoth::i18n {

// A catalog maps a key to its values, indexed by language position: a Persian-keyed row holds the
// eight texts of LANGUAGES without "fa" (the key is itself the Persian text), an English-keyed
// row the nine texts of LANGUAGES, the Persian one first.
using Catalog = OrderedTable<std::vector<std::string>>;
// One language's merged table: key -> text.
using LanguageTable = OrderedTable<std::string>;

inline constexpr std::size_t persian_keyed_value_count = LANGUAGES.size() - 1;

struct Catalogs {
  // The four literals COMMON is merged from, in merge order.
  std::array<Catalog, 4> COMMON_LITERALS;
  Catalog COMMON;
  Catalog EXTRA;
  Catalog AUDIT_TRANSLATIONS;
  Catalog AUDIT_NOTICE_TRANSLATIONS;
  // Language position -> the merged table of the four catalogs above; the "fa" table is empty.
  std::array<LanguageTable, LANGUAGES.size()> TRANSLATIONS;
  Catalog ENGLISH_COMMON;
  Catalog PERSIAN_EXTRA;
  Catalog PRO_INTRO_TRANSLATIONS;
  // Language position -> the notice that a diagnostic text was left out for want of a translation.
  std::array<std::string, LANGUAGES.size()> DIAGNOSTIC_OMITTED;
};

// Built on the first call from the embedded files; throws CatalogDataError or
// TranslationCountError when the data is malformed, and again on every later call.
const Catalogs& catalogs();

// Builds every table from `files` (the embedded ones, or a test's own).
Catalogs build_catalogs(std::span<const CatalogFile> files);

// A catalog file that is missing, not JSON, or whose keys differ from the English file's.
class CatalogDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A row of AUDIT_TRANSLATIONS or AUDIT_NOTICE_TRANSLATIONS without one value per language but "fa".
class TranslationCountError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a catalog's rows are keyed, which decides the languages its files are read for.
enum class KeyedBy { persian, english };

// The rows of catalogs/<catalog>/: the keys and their order are those of en.json, and every other
// language's file must hold exactly these keys in this order.
Catalog load_catalog(std::span<const CatalogFile> files, std::string_view catalog, KeyedBy keyed_by);

// Later literals win: a key already present takes the new values and keeps its place.
Catalog merge_literals(std::span<const Catalog> literals);

// The per-language tables. The two audit catalogs are checked row by row while they are merged:
// a row whose value count is not 8 stops the build with "Translation count mismatch for: " and
// the key as a quoted literal; the rows before it are merged already.
std::array<LanguageTable, LANGUAGES.size()> build_translations(const Catalog& common,
                                                               const Catalog& extra,
                                                               const Catalog& audit,
                                                               const Catalog& audit_notice);

// `text` between single quotes, with backslashes, quotes, line breaks and unprintable
// characters escaped (\n, \x0c, \u200c), so that the key in an error message shows every
// character it holds.
std::string quoted_literal(std::string_view text);

}  // namespace pinemoth::i18n
