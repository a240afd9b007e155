#include "i18n/translate.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "common/lenient.hpp"
#include "common/utf8.hpp"
#include "i18n/catalogs.hpp"
#include "i18n/rtl_display.hpp"

namespace pinemoth::i18n {
namespace {

// Shorter keys are common words that would swallow the start of unrelated texts.
constexpr std::size_t min_prefix_key_length = 14;

using PrefixCandidates = std::vector<const LanguageTable::Row*>;

// The keys of each language's table that may translate the beginning of a text: longest first,
// keys of equal length in table order, keys too short without their surrounding blanks left out.
PrefixCandidates prefix_candidates_of(const LanguageTable& table) {
  PrefixCandidates candidates;
  for (const LanguageTable::Row& row : table.rows()) {
    if (common::utf8::count(common::trim_white_space(row.first)) >= min_prefix_key_length) {
      candidates.push_back(&row);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto* a, const auto* b) {
    return common::utf8::count(a->first) > common::utf8::count(b->first);
  });
  return candidates;
}

const PrefixCandidates& prefix_candidates(std::size_t position) {
  static const auto all = [] {
    std::array<PrefixCandidates, LANGUAGES.size()> lists;
    for (std::size_t p = 0; p < LANGUAGES.size(); ++p) {
      lists[p] = prefix_candidates_of(catalogs().TRANSLATIONS[p]);
    }
    return lists;
  }();
  return all[position];
}

// The logical text of `value` in the language at `position`.
std::string look_up(std::string_view value, std::size_t position) {
  const Catalogs& tables = catalogs();
  // A Persian-keyed row is its own Persian text; its values start with the language at position 1.
  auto persian_keyed = [&](const std::vector<std::string>& values) {
    return position == 0 ? std::string(value) : values[position - 1];
  };
  if (const auto* values = tables.PRO_INTRO_TRANSLATIONS.find(value)) return persian_keyed(*values);
  const LanguageTable& table = tables.TRANSLATIONS[position];
  if (const auto* text = table.find(value)) return *text;
  if (const auto* values = tables.ENGLISH_COMMON.find(value)) return (*values)[position];
  if (const auto* values = tables.PERSIAN_EXTRA.find(value)) return persian_keyed(*values);
  for (const LanguageTable::Row* row : prefix_candidates(position)) {
    if (value.starts_with(row->first)) return row->second + std::string(value.substr(row->first.size()));
  }
  return std::string(value);
}

}  // namespace

std::string translate(std::string_view value, std::string_view language, ApplyBidi apply_bidi) {
  const std::string_view code = language_or_english(language);
  std::string text = look_up(value, *language_position(code));
  return apply_bidi == ApplyBidi::yes ? _display_bidi(text, code) : text;
}

common::Json translate(const common::Json& value, std::string_view language, ApplyBidi apply_bidi) {
  if (!value.is_string()) return value;
  return translate(value.get_ref<const std::string&>(), language, apply_bidi);
}

}  // namespace pinemoth::i18n
