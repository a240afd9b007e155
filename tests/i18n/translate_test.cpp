/*
 * Compares translate() with expected catalog texts, and with display_text() where the
 * right-to-left preparation is part of the result. The first two tests pass ApplyBidi::no, so they
 * see the plain catalog text in logical order; the later ones leave that argument out and get the
 * prepared text. An unknown language code such as "xx" is expected to act as English, in the
 * lookup as well as in the preparation.
 */
#include "i18n/translate.hpp"

#include <gtest/gtest.h>

#include "i18n/rtl_display.hpp"

namespace pinemoth::i18n {
namespace {

// One lookup. `why` is printed when the row fails, so the broken rule can be told from the output
// without reading the Persian texts.
struct LookupCase {
  const char* why;
  std::string value;
  const char* language;
  std::string expected;
};

// An exact key gives its value; failing that, a long enough key at the start of the text is
// replaced and the rest is kept. "Initial weight 40%" becomes "Anfangsgewichtung 40%", while
// "Growth weight 40%" stays, because "Growth weight" has 13 characters and is too short for this
// step. Several rows use keys held by more than one source, so they fail when the order of the
// sources changes.
TEST(Translate, LooksUpInCatalogOrderThenByTheLongestPrefix) {
  const LookupCase cases[] = {
      {"an unknown code counts as English", "Cancel", "xx", "Cancel"},
      {"an English key gives its Persian text", "Cancel", "fa", "انصراف"},
      {"a value given for one language", "Cancel", "tr", "İptal"},
      {"the fourth literal wins over the first", "اتصال", "en", "Connection"},
      {"merged literal values", "اتصال حساب", "en", "Account connection"},
      {"the third literal wins over the second", "اتصال حساب برای مانیتورینگ", "en", "Connect monitoring account"},
      {"the second literal wins over the first", "حذف فرایند روز جاری و شروع مجدد", "en", "Delete today's process and restart"},
      {"the edition page's row hides the table's", "تأیید", "en", "OK"},
      {"the edition page's row in Turkish", "تأیید", "tr", "Tamam"},
      {"a Persian key in Persian is itself", "تأیید", "fa", "تأیید"},
      {"the edition page comes before the main window rows", "دارد", "en", "Available"},
      {"the table comes before the main window rows", "از ایده تا ریلز منتخب", "en", "From idea to selected Reel"},
      {"a main window row in Persian", "از ایده تا ریلز منتخب", "fa", "از ایده تا ریلز منتخب"},
      {"a main window row", "ویرایش حساب انتخاب\u200Cشده", "en", "Edit Selected Account"},
      {"the English value differs from the key", "AUTOMATION  /  INSIGHTS  /  GROWTH", "en", "AUTOMATION / INSIGHTS / GROWTH"},
      {"symbol and both blanks kept", "⌂  داشبورد", "de", "⌂  Dashboard"},
      {"a prefix keeps the rest", "فایل\u200Cهای تنظیمات پروژه پیدا نشدند: /srv/p", "en", "Project configuration files were not found: /srv/p"},
      {"the longest prefix wins", "حذف فرایند روز جاری و شروع مجدد!", "en", "Delete today's process and restart!"},
      {"a key too short for the prefix step", "عمر ریلز: 12", "en", "عمر ریلز: 12"},
      {"a leading blank matches nothing", " تنظیمات", "en", " تنظیمات"},
      {"an exact key", "تنظیمات", "en", "Settings"},
      {"a trailing blank makes another key", "Collecting account: ", "de", "Sammeln aus Konto: "},
      {"an English key with appended text", "Collecting account: alice", "de", "Collecting account: alice"},
      {"an English key with appended text in Persian", "Collecting account: alice", "fa", "Collecting account: alice"},
      {"an English key of the table takes part in the prefix step", "Initial weight 40%", "de", "Anfangsgewichtung 40%"},
      {"a 13-character English key does not", "Growth weight 40%", "de", "Growth weight 40%"},
      {"no key at all", "Hello", "ar", "Hello"},
      {"the guide by its symbolic key", "GUIDE_FULL", "en",
       "1. Select Chrome in Settings.\n\n2. Add your Instagram account in the Instagram section.\n\n"
       "3. Click “Open Chrome and connect Instagram account” and sign in to the relevant account.\n\n"
       "4. Start the Free process from the Dashboard.\n\nThe Free edition does not include monitoring, "
       "growth analysis, advanced server-side ranking, flexible scheduling, or automatic Telegram delivery."},
      {"a Persian stage text keeps its Persian digits", "Stage 1/4: Collection started", "fa", "مرحله ۱ از ۴: جمع\u200Cآوری آغاز شد"},
  };
  for (const LookupCase& c : cases) {
    // The last row depends on ApplyBidi::no: the preparation would fold the Persian digits of the
    // stage text to 1 and 4.
    EXPECT_EQ(translate(c.value, c.language, ApplyBidi::no), c.expected) << c.why;
  }
}

TEST(Translate, PrefixStepUsesOnlyTheLanguagesOwnTable) {
  // The Persian table is empty: a Persian text with a long key at its start stays as it is.
  const std::string text = "فایل\u200Cهای تنظیمات پروژه پیدا نشدند: /srv/p";
  // The lookup table above translates this same text to English, so the key does exist and the
  // language alone makes the difference.
  EXPECT_EQ(translate(text, "fa", ApplyBidi::no), text);
}

TEST(Translate, ValuesThatAreNoTextComeBackUnchanged) {
  // The array holds a known key, which shows that translation does not reach into containers.
  for (const common::Json& value : {common::Json(nullptr), common::Json(5), common::Json::array({"تنظیمات"})}) {
    for (const char* language : {"fa", "en", "ar", "xx"}) {
      EXPECT_EQ(translate(value, language), value) << language;
    }
  }
  EXPECT_EQ(translate(common::Json("تنظیمات"), "en"), common::Json("Settings"));
}

TEST(Translate, ResultsGetTheDisplayPreparationOfTheLanguageUsed) {
  // The expected side goes through display_text() too, so this checks that the preparation is
  // applied, not what it yields.
  EXPECT_EQ(translate("Cancel", "fa"), display_text("انصراف", "fa"));
  EXPECT_NE(translate("Cancel", "fa"), "انصراف");
  EXPECT_EQ(translate("Cancel", "ar"), display_text("إلغاء", "ar"));
  // An unknown code is English for the preparation too: nothing is reordered.
  EXPECT_EQ(translate("تلگرام: ", "xx"), "Telegram: ");
  EXPECT_EQ(translate("Hello", "fa"), "Hello");

  // The catalog text holds ۱ and ۴; the checks below find them as 1 and 4, so the folding comes
  // after the lookup.
  const std::string stage = translate("Stage 1/4: Collection started", "fa");
  EXPECT_EQ(stage, display_text("مرحله ۱ از ۴: جمع\u200Cآوری آغاز شد", "fa"));
  EXPECT_NE(stage.find('1'), std::string::npos);
  EXPECT_NE(stage.find('4'), std::string::npos);
  // A Persian digit takes two bytes in UTF-8, so it is searched for as a string and not as a
  // single char.
  for (const char* persian_digit : {"۱", "۴"}) EXPECT_EQ(stage.find(persian_digit), std::string::npos);
}

}  // namespace
}  // namespace pinemoth::i18n
