#pragma once
// What the Professional edition page shows and opens: the maker's contact links, the comparison
// of the two editions (catalog keys) and the product's website.
#include <array>
#include <string>

namespace pinemoth::app {

inline constexpr const char* PRO_CONTACT_HANDLE = "pinemoth_app";
inline constexpr const char* PRO_WEBSITE_ADDRESS = "https://pinemoth.app";
inline constexpr const char* PRO_TELEGRAM_ADDRESS = "https://t.me/pinemoth_app";

struct ProContact {
  std::string label_key;
  std::string link_text;  // shown as it is, in every language
  std::string address;
};
// Telegram, then the profile page on Instagram's web origin (read at the call, as tests move it).
std::array<ProContact, 2> pro_contacts();

// Not a catalog key: the same in every language.
inline constexpr const char* PRO_NOT_INCLUDED = "—";

struct ProComparisonRow {
  const char* feature_key;
  const char* free_key;
  const char* pro_key;
};
inline constexpr std::array<const char*, 3> PRO_COMPARISON_HEADER = {"قابلیت", "نسخه رایگان", "نسخه حرفه\u200Cای"};
inline constexpr std::array<const char*, 3> PRO_COMPARISON_HEADER_STYLES = {
    "CompareHead.TLabel", "CompareFreeHead.TLabel", "CompareProHead.TLabel"};
inline constexpr std::array<ProComparisonRow, 8> PRO_COMPARISON_ROWS = {{
    {"تعداد حساب\u200Cهای اینستاگرام", "۱ حساب", "تا ۱۰ حساب"},
    {"منابع جمع\u200Cآوری ریلز", "فید Reels", "فید Home و Reels"},
    {"اعتبارسنجی محتوا", PRO_NOT_INCLUDED, "پیشرفته"},
    {"پایش (Monitoring)", PRO_NOT_INCLUDED, "تا ۲ مرحله، قابل تنظیم"},
    {"رتبه\u200Cبندی ریلزها", "ساده", "پیشرفته (سمت سرور)"},
    {"تعداد ریلزهای برتر", "۱۰ ریلز", "قابل تنظیم"},
    {"زمان\u200Cبندی اجرا", "پایه", "انعطاف\u200Cپذیر"},
    {"ارسال خودکار به تلگرام", PRO_NOT_INCLUDED, "دارد"},
}};

// The text of a Professional cell: a check mark before the value, the two prepared for display
// together so that the mark stays at the start of the reading direction.
std::string pro_value_text(const char* pro_key, const std::string& lang);

}  // namespace pinemoth::app
