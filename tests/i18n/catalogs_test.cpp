/*
 * Checks the translation catalogs in two ways: by walking the data that catalogs() returns, and by
 * feeding small made-up rows to the functions that load, merge and quote catalog data. The data
 * tests mostly loop over every_catalog(), whose entries also say how wide a row is. Eight values
 * mean the key is itself the Persian text and the values start at English; nine mean the key is an
 * English string or a name and the values start at Persian. The other tests build their input with
 * FileSet for load_catalog, or with rows_of and eight for merge_literals and build_translations,
 * so they do not depend on the real texts.
 */
#include "i18n/catalogs.hpp"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <cstring>
#include <map>
#include <set>

#include "common/lenient.hpp"
#include "i18n/unicode_text.hpp"

namespace pinemoth::i18n {
namespace {

struct NamedCatalog {
  const char* name;
  // A reference, so an entry is usable only as long as the object behind catalogs() lives.
  const Catalog& rows;
  std::size_t size;
  // Either 8 or 9; this number alone decides how the tests map a value's index to a language.
  std::size_t value_count;
};

std::vector<NamedCatalog> every_catalog() {
  const Catalogs& c = catalogs();
  // The sizes are exact, so adding or removing a row means changing its number here. The four
  // literals hold 74 + 36 + 31 + 16 = 157 rows against 143 in COMMON, which fits a merge that
  // keeps one row for each key.
  return {
      {"COMMON literal 1", c.COMMON_LITERALS[0], 74, 8},
      {"COMMON literal 2", c.COMMON_LITERALS[1], 36, 8},
      {"COMMON literal 3", c.COMMON_LITERALS[2], 31, 8},
      {"COMMON literal 4", c.COMMON_LITERALS[3], 16, 8},
      {"COMMON", c.COMMON, 143, 8},
      {"EXTRA", c.EXTRA, 88, 8},
      {"AUDIT_TRANSLATIONS", c.AUDIT_TRANSLATIONS, 41, 8},
      {"AUDIT_NOTICE_TRANSLATIONS", c.AUDIT_NOTICE_TRANSLATIONS, 6, 8},
      {"ENGLISH_COMMON", c.ENGLISH_COMMON, 92, 9},
      {"PERSIAN_EXTRA", c.PERSIAN_EXTRA, 57, 8},
      {"PRO_INTRO_TRANSLATIONS", c.PRO_INTRO_TRANSLATIONS, 31, 8},
  };
}

// The language of value `index` of a row of `catalog`.
std::string_view language_of_value(const NamedCatalog& catalog, std::size_t index) {
  // With eight values Persian is missing from the front, so index 4 is LANGUAGES[5], "de"; with
  // nine values index 4 is LANGUAGES[4], "zh".
  return LANGUAGES[catalog.value_count == 8 ? index + 1 : index];
}

TEST(Catalogs, EveryCatalogHasItsRowsWithOneNonEmptyValuePerLanguage) {
  for (const NamedCatalog& catalog : every_catalog()) {
    EXPECT_EQ(catalog.rows.size(), catalog.size) << catalog.name;
    for (const auto& [key, values] : catalog.rows.rows()) {
      // Fatal on purpose: the loop below names a language for each value, and a row that is too
      // long would index past the end of LANGUAGES.
      ASSERT_EQ(values.size(), catalog.value_count) << catalog.name << ": " << quoted_literal(key);
      for (std::size_t i = 0; i < values.size(); ++i) {
        // Trimming first makes a value of nothing but blanks count as empty.
        EXPECT_FALSE(common::trim_white_space(values[i]).empty())
            << catalog.name << " " << language_of_value(catalog, i) << ": " << quoted_literal(key);
      }
    }
  }
  // This text is held by language position outside the catalogs' rows, so the loop above does not
  // reach it.
  for (std::size_t p = 0; p < LANGUAGES.size(); ++p) {
    EXPECT_FALSE(catalogs().DIAGNOSTIC_OMITTED[p].empty()) << LANGUAGES[p];
  }
  EXPECT_EQ(catalogs().DIAGNOSTIC_OMITTED[1], "Diagnostic text omitted because a translation is unavailable.");
}

TEST(Catalogs, MergedTablesHold255KeysForEveryLanguageButPersian) {
  const auto& tables = catalogs().TRANSLATIONS;
  // A Persian key is already the text to show, so position 0 has no table; code that indexes these
  // tables has to treat Persian apart, as the guide test below does.
  EXPECT_TRUE(tables[0].empty());
  for (std::size_t p = 1; p < LANGUAGES.size(); ++p) EXPECT_EQ(tables[p].size(), 255u) << LANGUAGES[p];
  // Keys too short for the prefix step of translate, once their blanks are trimmed.
  std::size_t short_keys = 0;
  for (const auto& [key, text] : tables[1].rows()) {
    // Counts code points, not bytes: "اتصال" has 5 code points but takes 10 bytes in UTF-8, so
    // size() on the string itself would count far fewer keys as short.
    if (to_code_points(common::trim_white_space(key)).size() < 14) ++short_keys;
  }
  EXPECT_EQ(short_keys, 76u);
}

// A key that begins with a symbol and two blanks (a sidebar label, a button) keeps both in every
// language, so the labels line up whatever the language.
TEST(Catalogs, SymbolLedRowsKeepTheirSymbolAndBothBlanksInEveryLanguage) {
  // A set, because a key may stand both in a literal and in COMMON and should count once.
  std::set<std::string> symbol_keys;
  for (const NamedCatalog& catalog : every_catalog()) {
    for (const auto& [key, values] : catalog.rows.rows()) {
      const std::u32string points = to_code_points(key);
      if (points.size() < 3 || points[1] != U' ' || points[2] != U' ') continue;
      // Leaves out keys whose first character is a letter or digit, where two blanks after it are
      // not the gap behind a symbol.
      if (u_isalnum(static_cast<UChar32>(points[0]))) continue;
      symbol_keys.insert(key);
      const std::string lead = to_utf8(std::u32string_view(points).substr(0, 3));
      for (std::size_t i = 0; i < values.size(); ++i) {
        // The second half refuses a third blank. For "⌂  Dashboard" the lead is 3 + 1 + 1 = 5
        // bytes, so the byte looked at is the "D". Testing starts_with first also keeps substr
        // from throwing on a value shorter than the lead.
        EXPECT_TRUE(values[i].starts_with(lead) && values[i].substr(lead.size(), 1) != " ")
            << catalog.name << " " << language_of_value(catalog, i) << ": " << quoted_literal(values[i]);
      }
    }
  }
  // Without this count the test would pass even if no key matched the pattern above.
  EXPECT_EQ(symbol_keys.size(), 10u);
}

TEST(Catalogs, InvisibleCharactersMakeKeysOfTheirOwn) {
  const Catalog& extra = catalogs().EXTRA;
  // The rows are picked by their place in EXTRA, counted from zero, so a row inserted before one
  // of them makes these checks look at a different key.
  const std::string& row1 = extra.rows()[0].first;
  const std::string& row7 = extra.rows()[6].first;
  const std::string& row88 = extra.rows()[87].first;
  EXPECT_NE(row1.find("\u200C"), std::string::npos);
  EXPECT_EQ(row7.find("\u200C"), std::string::npos);
  EXPECT_NE(row7.find('\f'), std::string::npos);
  EXPECT_EQ(row88.find('\n'), std::string::npos);
  // The key holds a backslash followed by the letter n, two characters, and no real line break.
  EXPECT_NE(row88.find("\\n"), std::string::npos);
  EXPECT_NE(extra.find("اتصال"), nullptr);
  const auto& english = catalogs().TRANSLATIONS[1];
  EXPECT_NE(english.find("اتصال حساب برای اینستاگرام"), nullptr);
  // Lookup is exact: the key with a trailing blank is a row apart from the one without it, and
  // below, leaving out the non-joiner finds nothing.
  EXPECT_NE(english.find("اتصال حساب برای اینستاگرام "), nullptr);
  EXPECT_NE(english.find("حساب\u200Cهای اینستاگرام"), nullptr);
  EXPECT_EQ(english.find("حسابهای اینستاگرام"), nullptr);
}

// A translation may equal the English text only where nothing in it is English: names that stay
// as they are, digits and symbols, or words the language shares with English. Any other value
// equal to the English one is a row nobody translated.
bool holds_only_names_digits_and_symbols(std::string text) {
  for (const char* name : {"Chrome", "Pinemoth", "Instagram", "Telegram", "Reels", "CSV", "JSON"}) {
    // Each erase shortens the text and the search starts again from the front, so repeated names
    // all go and the loop ends. "Instagram 24/7" becomes " 24/7" and passes; "Pinemoth
    // Professional" keeps a word and has to be listed as shared instead.
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) text.erase(at, std::strlen(name));
  }
  for (const char32_t c : to_code_points(text)) {
    // u_isalpha knows letters of every script, so a leftover Arabic or Chinese word counts as text
    // just as a Latin one does.
    if (u_isalpha(static_cast<UChar32>(c))) return false;
  }
  return true;
}

bool is_shared_word(std::string_view language, const std::string& text) {
  // Whole texts are compared, so "2. Validation" needs its own entry beside "Validation". Entries
  // hold for one language: "Port" is accepted in German, French and Turkish but not in Spanish.
  static const std::map<std::string_view, std::set<std::string>> shared = {
      {"de", {"Dashboard", "⌂  Dashboard", "Browser", "Port", "Status", "OK", "Likes", "Reposts", "Repost",
              "Ranking", "Pinemoth Professional", "Telegram (optional)"}},
      {"fr", {"OK", "Confirmation", "Validation", "2. Validation", "Configurable", "Flexible", "Port"}},
      {"es", {"Error", "Configurable", "Flexible", "No", "Ranking"}},
      {"tr", {"Port"}},
  };
  auto found = shared.find(language);
  return found != shared.end() && found->second.contains(text);
}

TEST(Catalogs, NoTranslationIsLeftInEnglish) {
  for (const NamedCatalog& catalog : every_catalog()) {
    // The English value comes first in an eight-value row and second, after the Persian one, in a
    // nine-value row.
    const std::size_t english = catalog.value_count == 8 ? 0 : 1;
    for (const auto& [key, values] : catalog.rows.rows()) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == english || values[i] != values[english]) continue;
        const std::string_view language = language_of_value(catalog, i);
        EXPECT_TRUE(holds_only_names_digits_and_symbols(values[i]) || is_shared_word(language, values[i]))
            << catalog.name << " " << language << ": " << quoted_literal(values[i]);
      }
    }
  }
}

// In-memory catalog files for the error cases.
struct FileSet {
  // Owns the strings; entry i belongs to files[i], so the two vectors must grow together, as add
  // does.
  std::vector<std::string> texts;
  std::vector<CatalogFile> files;
  void add(std::string_view language, std::string text) {
    texts.push_back(std::move(text));
    files.push_back({"sample", language, {}});
  }
  std::span<const CatalogFile> view() {
    // The texts are attached only here, after the last add: a growing vector may move its strings,
    // and anything pointing into them earlier would be left dangling. The returned span in turn
    // refers to files, so the set must outlive its use.
    for (std::size_t i = 0; i < files.size(); ++i) files[i].text = texts[i];
    return files;
  }
};

TEST(Catalogs, LoadingRefusesFilesThatDoNotMatchTheEnglishKeys) {
  struct Case {
    const char* name;
    // A null pointer stands for no German file at all; the other languages always get the matching
    // keys "a" and "b".
    const char* german;
    const char* message_part;
  };
  // Rows in the messages count from 1: with keys "a", "c" against "a", "b" the second differs,
  // giving "row 2 is 'c'". For broken JSON only the path in front is checked, not the words that
  // follow it.
  const Case cases[] = {
      {"missing file", nullptr, "catalogs/sample/de.json: missing"},
      {"other key", R"({"a": "A", "c": "C"})", "catalogs/sample/de.json: row 2 is 'c'"},
      {"other order", R"({"b": "B", "a": "A"})", "row 1 is 'b'"},
      {"row missing", R"({"a": "A"})", "catalogs/sample/de.json: lacks 'b'"},
      {"extra row", R"({"a": "A", "b": "B", "c": "C"})", "row 3 is 'c'"},
      {"not JSON", R"({"a": )", "catalogs/sample/de.json: "},
      {"value no text", R"({"a": 1, "b": "B"})", "the value of 'a' is no text"},
  };
  for (const Case& c : cases) {
    FileSet set;
    for (std::string_view language : LANGUAGES) {
      if (language == "de") {
        if (c.german) set.add(language, c.german);
      } else {
        set.add(language, R"({"a": "A", "b": "B"})");
      }
    }
    try {
      load_catalog(set.view(), "sample", KeyedBy::english);
      // Reached only if nothing was thrown. It is not fatal, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const CatalogDataError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

TEST(Catalogs, PersianKeyedCatalogsAreReadWithoutAPersianFile) {
  FileSet set;
  for (std::string_view language : std::span(LANGUAGES).subspan(1)) {
    // Each file's single value is its own language code, so the finished row shows which file
    // filled which place.
    set.add(language, std::string(R"({"کلید": ")") + std::string(language) + "\"}");
  }
  const Catalog rows = load_catalog(set.view(), "sample", KeyedBy::persian);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows.find("کلید"), (std::vector<std::string>{"en", "ar", "hi", "zh", "de", "tr", "fr", "es"}));
}

Catalog rows_of(std::initializer_list<std::pair<std::string, std::vector<std::string>>> rows) {
  Catalog catalog;
  for (const auto& [key, values] : rows) catalog.set(key, values);
  return catalog;
}

// Only the English value varies, so it tells which row won a merge, while the fixed codes show a
// value that landed in the wrong language.
std::vector<std::string> eight(const std::string& english) {
  return {english, "ar", "hi", "zh", "de", "tr", "fr", "es"};
}

TEST(Catalogs, LaterRowsWinAndKeepTheFirstPlace) {
  // Keys arrive as a, b, c, a. The second "a" replaces the text of the first but stays at place 0,
  // leaving three rows.
  const Catalog literals[] = {rows_of({{"a", eight("first a")}, {"b", eight("b")}}),
                              rows_of({{"c", eight("c")}, {"a", eight("second a")}})};
  const Catalog common = merge_literals(literals);
  ASSERT_EQ(common.size(), 3u);
  EXPECT_EQ(common.rows()[0].first, "a");
  EXPECT_EQ(common.rows()[0].second[0], "second a");

  // The rows a, b, c are joined by b, d and then e, which makes five keys; "b" keeps place 1 and
  // takes the text of the later catalog.
  const auto tables = build_translations(common, rows_of({{"b", eight("extra b")}, {"d", eight("d")}}),
                                         rows_of({{"e", eight("e")}}), rows_of({}));
  EXPECT_TRUE(tables[0].empty());
  ASSERT_EQ(tables[1].size(), 5u);
  EXPECT_EQ(tables[1].rows()[1].first, "b");
  EXPECT_EQ(tables[1].rows()[1].second, "extra b");
  // Table 5 is German, filled from value 4 of the row, since the values start at English.
  EXPECT_EQ(*tables[5].find("e"), "de");
}

TEST(Catalogs, AnAuditRowWithoutEightValuesStopsTheBuild) {
  std::vector<std::string> seven = eight("x");
  seven.pop_back();
  for (const bool notice : {false, true}) {
    // The sound row comes first, so the message has to name the row that is really short. The bad
    // key holds a line break and a non-joiner to show that the message quotes it with escapes.
    const Catalog bad = rows_of({{"good", eight("g")}, {"بد\nکلید\u200C", seven}});
    try {
      // The bad catalog goes in third place on the first pass and fourth on the second, so both
      // audit arguments are covered.
      build_translations(rows_of({}), rows_of({}), notice ? rows_of({}) : bad, notice ? bad : rows_of({}));
      ADD_FAILURE() << "built";
    } catch (const TranslationCountError& error) {
      EXPECT_STREQ(error.what(), "Translation count mismatch for: 'بد\\nکلید\\u200c'");
    }
  }
}

TEST(Catalogs, QuotedLiteralsShowEveryCharacter) {
  // Control and invisible characters are escaped, in two hex digits for U+000C and U+00A0; quotes
  // and backslashes gain a backslash, while visible Persian letters and symbols stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"عمر ریلز: ", "'عمر ریلز: '"},
      {"a\fb\\n", "'a\\x0cb\\\\n'"},
      {"it's", "'it\\'s'"},
      {"tab\there\r", "'tab\\there\\r'"},
      {"no\u00A0break", "'no\\xa0break'"},
      {"⌂  داشبورد", "'⌂  داشبورد'"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(quoted_literal(text), quoted);
}


// The Persian texts of every catalog: the keys of the Persian-keyed ones and the Persian values of
// the English-keyed one.
std::vector<std::string> persian_texts() {
  std::vector<std::string> texts;
  for (const NamedCatalog& catalog : every_catalog()) {
    for (const auto& [key, values] : catalog.rows.rows()) texts.push_back(catalog.value_count == 8 ? key : values[0]);
  }
  return texts;
}

// Words that Persian orthography writes with a zero-width non-joiner (see catalogs/README.md),
// here as they look when it is missing. A new key typed without it would silently never match
// the code's literal.
TEST(Catalogs, PersianTextsCarryTheZeroWidthNonJoinerWhereTheyNeedIt) {
  // These are searched for as parts of a text, so the stem "میخواه" catches all its endings.
  // "میشود" is not contained in "میشوند", which is why both are listed.
  const char* unjoined[] = {"حسابها",  "اکانتها", "تبهای",    "نسخهها",   "دکمههای",  "پوشههای",  "فایلها",
                            "میشود",   "میشوند",   "میکنید",   "میکنیم",   "میتوانید", "میخواه",
                            "نمیتواند", "حرفهای",   "مرحلهای",  "انتخابشده", "جمعآوری",  "رتبهبندی",
                            "زمانبندی", "دستهبندی", "طبقهبندی", "آمادهسازی", "فعالسازی", "مرتبسازی",
                            "راهاندازی", "انعطافپذیر", "وبسایت", "کلیپبورد", "پیشنیاز",  "بهروز",
                            "بهصورت",   "یکییکی"};
  for (const std::string& text : persian_texts()) {
    for (const char* word : unjoined) {
      EXPECT_EQ(text.find(word), std::string::npos) << word << " in " << quoted_literal(text);
    }
  }
}

TEST(Catalogs, TheBrandRowIsTheBrandInEveryLanguage) {
  const auto* values = catalogs().COMMON.find("Pinemoth");
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(*values, std::vector<std::string>(8, "Pinemoth"));
}

// Texts given for every language of a row stand as given, whatever the rest of the row says.
TEST(Catalogs, GivenTextsStandInEveryLanguage) {
  // The catalog is part of each entry because one key can mean different things: "تأیید" is "OK"
  // in PRO_INTRO_TRANSLATIONS and "Confirmation" in COMMON.
  struct Given {
    std::string key;
    std::string catalog;
    std::vector<std::string> texts;  // in LANGUAGES order, the Persian text first
  };
  const Given rows[] = {
      {"⌂  داشبورد", "COMMON", {"⌂  داشبورد", "⌂  Dashboard", "⌂  لوحة التحكم", "⌂  डैशबोर्ड", "⌂  仪表板", "⌂  Dashboard", "⌂  Kontrol Paneli", "⌂  Tableau de bord", "⌂  Panel"}},
      {"تأیید", "PRO_INTRO_TRANSLATIONS", {"تأیید", "OK", "موافق", "ठीक है", "确定", "OK", "Tamam", "OK", "Aceptar"}},
      {"تأیید", "COMMON", {"تأیید", "Confirmation", "تأكيد", "पुष्टि", "确认", "Bestätigung", "Onay", "Confirmation", "Confirmación"}},
      {"خطا", "COMMON", {"خطا", "Error", "خطأ", "त्रुटि", "错误", "Fehler", "Hata", "Erreur", "Error"}},
      {"هشدار", "COMMON", {"هشدار", "Warning", "تحذير", "चेतावनी", "警告", "Warnung", "Uyarı", "Avertissement", "Advertencia"}},
      {"▶  شروع فرایند رایگان", "PERSIAN_EXTRA", {"▶  شروع فرایند رایگان", "▶  Start Free Pipeline", "▶  بدء مسار النسخة المجانية", "▶  निःशुल्क प्रक्रिया शुरू करें", "▶  启动免费流程", "▶  Kostenlose Pipeline starten", "▶  Ücretsiz akışı başlat", "▶  Démarrer le processus gratuit", "▶  Iniciar proceso gratuito"}},
      {"Cancel", "ENGLISH_COMMON", {"انصراف", "Cancel", "إلغاء", "रद्द करें", "取消", "Abbrechen", "İptal", "Annuler", "Cancelar"}},
      {"Pipeline completed", "ENGLISH_COMMON", {"فرایند با موفقیت پایان یافت", "Pipeline completed", "اكتمل مسار العمل", "प्रक्रिया पूरी हुई", "流程已完成", "Pipeline abgeschlossen", "İş akışı tamamlandı", "Processus terminé", "Proceso completado"}},
      {"Stage 1/4: Collection started", "ENGLISH_COMMON", {"مرحله ۱ از ۴: جمع\u200Cآوری آغاز شد", "Stage 1/4: Collection started", "المرحلة 1/4: بدأ الجمع", "चरण 1/4: संग्रह शुरू हुआ", "第 1/4 阶段：采集已开始", "Phase 1/4: Sammlung gestartet", "Aşama 1/4: Toplama başladı", "Étape 1/4 : collecte démarrée", "Etapa 1/4: recopilación iniciada"}},
      {"Collecting account: ", "ENGLISH_COMMON", {"در حال جمع\u200Cآوری از حساب: ", "Collecting account: ", "جارٍ الجمع من الحساب: ", "खाते से संग्रह किया जा रहा है: ", "正在采集账户：", "Sammeln aus Konto: ", "Hesaptan toplanıyor: ", "Collecte depuis le compte : ", "Recopilando desde la cuenta: "}},
  };
  const Catalogs& c = catalogs();
  // A row above that names a catalog not listed here makes at() throw, so a new catalog needs an
  // entry in this map too.
  const std::map<std::string, const Catalog*> by_name = {{"COMMON", &c.COMMON},
                                                         {"PRO_INTRO_TRANSLATIONS", &c.PRO_INTRO_TRANSLATIONS},
                                                         {"PERSIAN_EXTRA", &c.PERSIAN_EXTRA},
                                                         {"ENGLISH_COMMON", &c.ENGLISH_COMMON}};
  for (const Given& row : rows) {
    const auto* values = by_name.at(row.catalog)->find(row.key);
    ASSERT_NE(values, nullptr) << row.catalog << ": " << quoted_literal(row.key);
    std::vector<std::string> texts = *values;
    // Eight-value rows lack the Persian text, so the key is put in front to reach the nine texts
    // expected; ENGLISH_COMMON rows already have nine.
    if (row.catalog != "ENGLISH_COMMON") texts.insert(texts.begin(), row.key);
    EXPECT_EQ(texts, row.texts) << row.catalog << ": " << quoted_literal(row.key);
  }

  // The English texts of the merged rows that the screens look up.
  const std::pair<std::string, std::string> english[] = {
      {"باز کردن کروم و اتصال حساب اینستاگرام", "Open Chrome and connect Instagram account"},
      {"زبان برنامه", "Language"},
      {"⌂  داشبورد", "⌂  Dashboard"},
      {"داشبورد", "Dashboard"},
      {"◎  اینستاگرام", "◎  Instagram"},
      {"⚙  تنظیمات", "⚙  Settings"},
      {"ⓘ  راهنمای شروع برنامه", "ⓘ  Getting started guide"},
      {"از ایده تا ریلز منتخب", "From idea to selected Reel"},
      {"حساب\u200Cهای اینستاگرام", "Instagram accounts"},
      {"+ افزودن حساب اینستاگرام", "+ Add Instagram account"},
      {"تنظیمات", "Settings"},
      {"ذخیره تنظیمات", "Save settings"},
      {"خطا", "Error"},
      {"Pinemoth | هوشمندسازی انتخاب ریلز", "Pinemoth | Smart Reel Selection"},
      {"هشدار", "Warning"},
      {"تأیید", "Confirmation"},
      {"تلگرام", "Telegram"},
  };
  // Looks in the merged English table, not in a single catalog, so these also fix which text wins:
  // "تأیید" must give the "Confirmation" of COMMON.
  for (const auto& [key, text] : english) {
    const std::string* found = c.TRANSLATIONS[1].find(key);
    ASSERT_NE(found, nullptr) << quoted_literal(key);
    EXPECT_EQ(*found, text) << quoted_literal(key);
  }
}

// The getting-started guide: four numbered steps and a closing sentence, one empty line between
// them; step 3 quotes the label of the button that opens Chrome, as that language shows it.
TEST(Catalogs, TheGuideHasFourNumberedStepsAndAClosingSentenceInEveryLanguage) {
  const Catalogs& c = catalogs();
  const std::string button = "باز کردن کروم و اتصال حساب اینستاگرام";
  for (std::size_t p = 0; p < LANGUAGES.size(); ++p) {
    const std::string& guide = c.ENGLISH_COMMON.find("GUIDE_FULL")->at(p);
    std::vector<std::string> paragraphs;
    for (std::size_t start = 0;;) {
      const std::size_t end = guide.find("\n\n", start);
      // On the last paragraph end is npos, and substr cuts the huge length down to what is left.
      // For "A\n\nB" the pieces start at 0 and 3.
      paragraphs.push_back(guide.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    // Fatal, because the third paragraph is read by index below.
    ASSERT_EQ(paragraphs.size(), 5u) << LANGUAGES[p];
    for (std::size_t step = 0; step < paragraphs.size(); ++step) {
      const std::string& text = paragraphs[step];
      // Three line breaks in a row would leave one at the start of the next paragraph, so this
      // also catches a gap wider than one empty line.
      EXPECT_FALSE(text.empty() || text.find('\n') != std::string::npos) << LANGUAGES[p] << " " << step + 1;
      const std::string number = std::to_string(step + 1) + ". ";
      // Compares two truths: the first four must begin with "1. " to "4. ", and the closing
      // sentence must not begin with "5. ".
      EXPECT_EQ(text.starts_with(number), step < 4) << LANGUAGES[p] << ": " << text;
    }
    // The Persian table is empty, so a lookup there would find nothing; the key itself is the
    // label.
    const std::string label = p == 0 ? button : *c.TRANSLATIONS[p].find(button);
    EXPECT_NE(paragraphs[2].find(label), std::string::npos) << LANGUAGES[p] << ": " << paragraphs[2];
  }
}

}  // namespace
}  // namespace pinemoth::i18n
