// Wording that a reader of the catalogs corrected, held as rules over every text of a language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/catalogs.hpp"
#include "i18n/languages.hpp"
#include "i18n/translate.hpp"

namespace pinemoth::i18n {
namespace {

// Every text of the language at `position`, as the screens look it up.
std::vector<std::string> texts_of(std::size_t position) {
  const Catalogs& all = catalogs();
  std::vector<std::string> texts;
  for (const Catalog* catalog : {&all.COMMON, &all.EXTRA, &all.AUDIT_TRANSLATIONS, &all.AUDIT_NOTICE_TRANSLATIONS,
                                 &all.PERSIAN_EXTRA, &all.PRO_INTRO_TRANSLATIONS}) {
    for (const auto& [key, values] : catalog->rows()) texts.push_back(position == 0 ? key : values.at(position - 1));
  }
  for (const auto& row : all.ENGLISH_COMMON.rows()) texts.push_back(row.second.at(position));
  return texts;
}

TEST(CatalogWording, CountingCardsAndTimeColumnsSayWhatTheyShow) {
  // "Collected" heads a card that counts reels; "Published" and the collection time head columns
  // of times; "Port" heads a column of numbers.
  const struct {
    const char* key;
    const char* language;
    const char* text;
  } cases[] = {
      {"Collected", "fa", "جمع\u200cآوری\u200cشده"}, {"Collected", "ar", "تم جمعها"},
      {"Collected", "zh", "已采集"},                 {"Collected", "hi", "संगृहीत"},
      {"Collected", "tr", "Toplanan"},               {"Published", "tr", "Yayın tarihi"},
      {"زمان جمع\u200cآوری", "tr", "Toplanma zamanı"},
      {"Port", "fa", "پورت"},  // the accounts table's column: the usual word
  };
  for (const auto& c : cases)
    EXPECT_EQ(translate(c.key, c.language, ApplyBidi::no), c.text) << c.key << " in " << c.language;
}

TEST(CatalogWording, ArabicNavigationAndHeadingsAgree) {
  EXPECT_EQ(translate("★  معرفی نسخه حرفه\u200cای", "ar", ApplyBidi::no), "★  النسخة الاحترافية");
  // The guide's heading is the sidebar's entry without its mark.
  EXPECT_EQ("ⓘ  " + translate("راهنمای شروع برنامه", "ar", ApplyBidi::no),
            translate("ⓘ  راهنمای شروع برنامه", "ar", ApplyBidi::no));
}

TEST(CatalogWording, NoTextHoldsAFormThatWasCorrected) {
  const struct {
    const char* language;
    const char* wrong;  // never in any text of the language
  } cases[] = {
      {"fa", "Pinemoth رایگان"},  // the product is "Pinemoth Free" in every language
      {"ar", "Pinemoth المجاني"},
      {"fa", "دست کم"},           // written with a zero-width non-joiner
      {"hi", "संग्रहित"},
  };
  for (const auto& c : cases) {
    for (const std::string& text : texts_of(*language_position(c.language)))
      EXPECT_EQ(text.find(c.wrong), std::string::npos) << c.language << ": " << text;
  }
}

}  // namespace
}  // namespace pinemoth::i18n
