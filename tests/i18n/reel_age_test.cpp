/*
 * Checks the phrases for a reel's age in both directions: building one from days and hours, and
 * reading a label in one language to write it in another. Both follow the same rule for dropping
 * the hours, and unknown language codes give English.
 */
#include "i18n/reel_age.hpp"

#include <gtest/gtest.h>

namespace pinemoth::i18n {
namespace {

TEST(FormatReelAge, DaysAndHoursBelowFourDaysAndDaysAlonePastThem) {
  struct Case {
    std::int64_t days;
    std::int64_t hours;
    const char* language;
    const char* phrase;
  };
  // Three days keep their hours and four drop them, while zero days are still written out. Unit
  // words do not change with the number, as "1 Tage" would show, and codes are case-sensitive, so
  // "FA" gives English.
  for (const Case& c : {
           Case{3, 5, "fa", "3 روز و 5 ساعت"},
           Case{4, 5, "fa", "4 روز"},
           Case{0, 7, "ar", "0 يوم و 7 ساعة"},
           Case{1, 2, "hi", "1 दिन और 2 घंटे"},
           Case{2, 3, "zh", "2 天 3 小时"},
           Case{5, 0, "zh", "5 天"},
           Case{3, 23, "de", "3 Tage und 23 Stunden"},
           Case{1, 1, "tr", "1 gün 1 saat"},
           Case{9, 9, "fr", "9 jours"},
           Case{2, 4, "es", "2 días y 4 horas"},
           Case{3, 5, "en", "3 days and 5 hours"},
           Case{3, 5, "xx", "3 days and 5 hours"},
           Case{12, 5, "FA", "12 days"},
       }) {
    EXPECT_EQ(format_reel_age(c.days, c.hours, c.language), c.phrase) << c.language << " " << c.days;
  }
}

TEST(TranslateReelAgeText, ReadsALabelOfAnyLanguage) {
  struct Case {
    common::Json label;
    const char* language;
    const char* phrase;
  };
  // The label's language is not passed in; it has to follow from the unit words, whatever their
  // case. Persian and Arabic-Indic digits are read as numbers, and missing hours count as 0, so "1
  // Tag" becomes "1 days and 0 hours". The result obeys the four-day rule: "10 days and 4 hours"
  // comes out as "10 jours".
  for (const Case& c : {
           Case{"۳ روز و ۵ ساعت", "en", "3 days and 5 hours"},
           Case{"3روز", "en", "3 days and 0 hours"},
           Case{"\u0662 يوم و \u0661 ساعة", "fr", "2 jours et 1 heures"},
           Case{"1 दिन और 3 घंटे", "es", "1 días y 3 horas"},
           Case{"2天5小时", "tr", "2 gün 5 saat"},
           Case{"1 Tag", "en", "1 days and 0 hours"},
           Case{"2 tage und 1 stunde", "ar", "2 يوم و 1 ساعة"},
           Case{"3 GÜN 4 SAAT", "de", "3 Tage und 4 Stunden"},
           Case{"1 jour et 1 heure", "zh", "1 天 1 小时"},
           Case{"2 días y 3 horas", "hi", "2 दिन और 3 घंटे"},
           Case{"2 DAYS", "de", "2 Tage und 0 Stunden"},
           Case{"10 days and 4 hours", "fr", "10 jours"},
           Case{"  1\u00A0day\tand  2 hours \n", "fa", "1 روز و 2 ساعت"},
           Case{"007 days", "xx", "7 days"},
       }) {
    EXPECT_EQ(translate_reel_age_text(c.label, c.language), c.phrase) << c.label.dump();
  }
}

TEST(TranslateReelAgeText, GivesTheEmptyTextForWhatIsNoLabel) {
  // The whole text must be a label, so a trailing "ago", a sign or a fraction rejects it. Null,
  // numbers and arrays give the empty text instead of throwing.
  for (const common::Json& value : {
           common::Json("3 days and 5 hours ago"),
           common::Json("3 days and5 hours"),  // the English hours part needs its blanks
           common::Json("3 days 5 hours"),
           common::Json("days"),
           common::Json("-3 days"),
           common::Json("3.5 days"),
           common::Json(""),
           common::Json(),
           common::Json(3),
           common::Json::array({"3 days"}),
       }) {
    EXPECT_EQ(translate_reel_age_text(value, "en"), "") << value.dump();
  }
}

}  // namespace
}  // namespace pinemoth::i18n
