// Every text of the catalogs, in the form the window draws it, has a glyph in the fonts that the
// window's interface family resolves to, in every language.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/free_app.hpp"
#include "i18n/catalogs.hpp"
#include "i18n/language_file.hpp"
#include "i18n/languages.hpp"
#include "i18n/rtl_display.hpp"
#include "i18n/unicode_text.hpp"
#include "platform/interface_font.hpp"
#include "support/temp_dir.hpp"
#include "window_fixture.hpp"

namespace pinemoth::app {
namespace {

// Every catalog text of the language at `position`, as the window draws it.
std::u32string drawn_catalog_characters(std::size_t position) {
  const i18n::Catalogs& all = i18n::catalogs();
  const std::string_view language = i18n::LANGUAGES[position];
  std::string texts;
  auto add = [&](const std::string& text) { texts += i18n::display_text(text, language) + " "; };
  for (const i18n::Catalog* catalog : {&all.COMMON, &all.EXTRA, &all.AUDIT_TRANSLATIONS,
                                       &all.AUDIT_NOTICE_TRANSLATIONS, &all.PERSIAN_EXTRA,
                                       &all.PRO_INTRO_TRANSLATIONS}) {
    for (const auto& [key, values] : catalog->rows()) add(position == 0 ? key : values.at(position - 1));
  }
  for (const auto& row : all.ENGLISH_COMMON.rows()) add(row.second.at(position));
  add(all.DIAGNOSTIC_OMITTED.at(position));
  for (const auto& [code, name] : i18n::LANGUAGE_NAMES) add(i18n::display_text(std::string(name), code));

  std::u32string drawn;
  for (const char32_t c : i18n::to_code_points(texts)) {
    if (c >= 0x20) drawn.push_back(c);  // line breaks and tabs are laid out, not drawn
  }
  return drawn;
}

std::string code_points(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " U+%04X", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

TEST(InterfaceFont, CoversEveryCatalogTextInEveryLanguage) {
  for (std::size_t position = 0; position < i18n::LANGUAGES.size(); ++position) {
    const std::string language(i18n::LANGUAGES[position]);
    pinemoth::test::TempDir temp;
    const AppFolders folders = test::folders_in(temp.path());
    std::filesystem::create_directories(folders.config);
    i18n::save_language(folders.config / "ui_settings.json", language);
    FreeApp app(folders);
    ASSERT_EQ(app.lang, language);
    const auto missing = platform::characters_without_glyph(app.ui_font, drawn_catalog_characters(position));
    if (!missing) GTEST_SKIP() << "the platform does not tell which characters its fonts draw";
    EXPECT_EQ(code_points(*missing), "") << language << " in " << app.ui_font;
  }
}

}  // namespace
}  // namespace pinemoth::app
