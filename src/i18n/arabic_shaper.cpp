/*
 * Replaces Arabic letters with the presentation forms that fit their neighbours. The constructor
 * scans two Unicode blocks and inverts their decompositions into tables from base letters to
 * forms, and refuses to finish without the forms it checks for. Shaping then reads those tables
 * without changing them: it strips marks, walks the remaining text once and joins two neighbours
 * only when both sides allow it. Text stays in logical order throughout.
 */
#include "i18n/arabic_shaper.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>

#include "i18n/unicode_text.hpp"

namespace pinemoth::i18n {
namespace {

constexpr char32_t lam = U'\u0644';
constexpr char32_t zero_width_joiner = U'\u200D';
constexpr std::u32string_view allah_letters = U"\u0627\u0644\u0644\u0647";
// Alef, alef with madda above, with hamza above, with hamza below: the partners of lam-alef.
constexpr std::array<char32_t, 4> lam_alef_partners = {U'\u0627', U'\u0622', U'\u0623', U'\u0625'};

// The gaps between the ranges are deliberate boundaries: U+06DD, U+06DE and U+06E9 fall into them
// and stay in the text.
bool is_removed_mark(char32_t c) {
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E8) ||
         (c >= 0x06EA && c <= 0x06ED) || (c >= 0x08D4 && c <= 0x08FF);
}

int joining_type(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
}

bool is_join_causing(char32_t c) { return joining_type(c) == U_JT_JOIN_CAUSING; }

char32_t* form_slot(IcuArabicShaper::Forms& forms, int decomposition_type) {
  switch (decomposition_type) {
    case U_DT_ISOLATED: return &forms.isolated;
    case U_DT_FINAL: return &forms.final;
    case U_DT_INITIAL: return &forms.initial;
    case U_DT_MEDIAL: return &forms.medial;
    default: return nullptr;
  }
}

// The scan runs upwards, so when several characters decompose to the same letter and form, the
// lowest code point is kept. A null slot is ignored.
void keep_first(char32_t* slot, char32_t form) {
  if (slot != nullptr && *slot == 0) *slot = form;
}

bool is_lam_alef_partner(char32_t c) {
  for (const char32_t alef : lam_alef_partners) {
    if (c == alef) return true;
  }
  return false;
}

}  // namespace

// The defaults describe a character that joins nothing, which is what letter_at returns for one
// without an entry in letters_.
struct IcuArabicShaper::Letter {
  const Forms* forms = nullptr;  // null: not a shaped letter
  bool can_join_backward = false;
  bool can_join_forward = false;
};

IcuArabicShaper::IcuArabicShaper() {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it is not deleted here.
  const icu::Normalizer2* compatibility = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || compatibility == nullptr) {
    throw RtlComponentUnavailable(std::string("ICU's decomposition data cannot be loaded: ") +
                                  u_errorName(status));
  }
  // These are the blocks Arabic Presentation Forms-A and Forms-B.
  for (const auto& [first, last] : {std::pair<char32_t, char32_t>{0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}}) {
    for (char32_t c = first; c <= last; ++c) {
      const int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE);
      if (type != U_DT_ISOLATED && type != U_DT_FINAL && type != U_DT_INITIAL && type != U_DT_MEDIAL) {
        continue;
      }
      icu::UnicodeString raw;
      if (!compatibility->getRawDecomposition(static_cast<UChar32>(c), raw)) continue;
      std::string utf8;
      raw.toUTF8String(utf8);
      const std::u32string base = to_code_points(utf8);
      // One base letter means a plain form: U+FE91 is tagged initial and decomposes to U+0628, so
      // it becomes the initial form of beh.
      if (base.size() == 1) {
        keep_first(form_slot(letters_[base[0]], type), c);
      } else if (base.size() == 2 && base[0] == lam && is_lam_alef_partner(base[1]) &&
                 (type == U_DT_ISOLATED || type == U_DT_FINAL)) {
        // U+FEFB and U+FEFC, for example, both decompose to lam and alef and fill the isolated and
        // final slots under U+0627.
        keep_first(form_slot(lam_alef_[base[1]], type), c);
      } else if (base == allah_letters && type == U_DT_ISOLATED) {
        allah_ = c;
      }
    }
  }
  // Beh joins on both sides and has all four forms, so it serves as the sample for the letter
  // table. The Allah and lam-alef forms are checked in full because shape() writes them without
  // testing for 0.
  const auto beh = letters_.find(U'\u0628');
  bool complete = allah_ != 0 && beh != letters_.end() && beh->second.isolated != 0 &&
                  beh->second.final != 0 && beh->second.initial != 0 && beh->second.medial != 0;
  for (const char32_t alef : lam_alef_partners) {
    const auto ligature = lam_alef_.find(alef);
    complete = complete && ligature != lam_alef_.end() && ligature->second.isolated != 0 &&
               ligature->second.final != 0;
  }
  if (!complete) {
    throw RtlComponentUnavailable("ICU's data lacks the Arabic presentation forms");
  }
}

IcuArabicShaper::Letter IcuArabicShaper::letter_at(std::u32string_view text, std::size_t i) const {
  Letter letter;
  const auto found = letters_.find(text[i]);
  if (found == letters_.end()) return letter;
  const Forms& forms = found->second;
  const int type = joining_type(text[i]);
  letter.forms = &forms;
  // Joining needs both the Unicode property and a form to show it. Right-joining letters such as
  // alef connect only to the letter before them, which stands on their right.
  letter.can_join_backward = (type == U_JT_DUAL_JOINING || type == U_JT_RIGHT_JOINING) && forms.final != 0;
  // A dual-joining letter needs both initial and medial here, because which one is used depends on
  // the letter before it, unknown at this point.
  letter.can_join_forward = (type == U_JT_DUAL_JOINING && forms.initial != 0 && forms.medial != 0) ||
                            (type == U_JT_LEFT_JOINING && forms.initial != 0);
  return letter;
}

// Whether the character at i joins the one after it; a join-causing character (the tatweel, the
// zero-width joiner) joins whatever can join it.
bool IcuArabicShaper::joins_forward(std::u32string_view text, std::size_t i) const {
  return is_join_causing(text[i]) || letter_at(text, i).can_join_forward;
}

// The mirror of joins_forward: whether the character at i joins the one before it.
bool IcuArabicShaper::joins_backward(std::u32string_view text, std::size_t i) const {
  return is_join_causing(text[i]) || letter_at(text, i).can_join_backward;
}

std::u32string IcuArabicShaper::shape(std::u32string_view input) const {
  std::u32string text;
  text.reserve(input.size());
  // Marks go first so that joining and ligatures see true neighbours: lam, fatha, alef still
  // becomes lam-alef.
  for (const char32_t c : input) {
    if (!is_removed_mark(c)) text.push_back(c);
  }

  std::u32string out;
  out.reserve(text.size());
  const std::u32string_view view(text);
  const auto joined_before = [&](std::size_t i) { return i > 0 && joins_forward(view, i - 1); };
  const auto joined_after = [&](std::size_t i) {
    return i + 1 < view.size() && joins_backward(view, i + 1);
  };

  for (std::size_t i = 0; i < view.size(); ++i) {
    const char32_t c = view[i];
    const Letter letter = letter_at(view, i);
    if (letter.forms == nullptr) {
      // The joiner is dropped only from the output; it stays in the view, where the letters beside
      // it still find it and join.
      if (c != zero_width_joiner) out.push_back(c);
      continue;
    }
    const bool backward = letter.can_join_backward && joined_before(i);

    // Allah as one word: its alef joins nothing before it and its heh nothing after it.
    if (view.substr(i, allah_letters.size()) == allah_letters && !backward &&
        !(letter_at(view, i + 3).can_join_forward && joined_after(i + 3))) {
      // The match guarantees four characters, so i + 3 was in range. After a joining letter such
      // as beh, or before a letter that the heh joins, the word is shaped letter by letter
      // instead.
      out.push_back(allah_);
      // Moves to the heh; the loop's own step then goes past it.
      i += allah_letters.size() - 1;
      continue;
    }
    if (c == lam && i + 1 < view.size()) {
      const auto ligature = lam_alef_.find(view[i + 1]);
      if (ligature != lam_alef_.end()) {
        // The ligature needs only a backward check, since alef never joins forward. Beh, lam, alef
        // gives an initial beh and the final ligature, and a letter after it starts afresh.
        out.push_back(backward ? ligature->second.final : ligature->second.isolated);
        ++i;
        continue;
      }
    }

    // Three behs in a row come out as initial, medial and final.
    const bool forward = letter.can_join_forward && joined_after(i);
    const Forms& forms = *letter.forms;
    char32_t form = forms.isolated;
    if (backward && forward) form = forms.medial;
    else if (backward) form = forms.final;
    else if (forward) form = forms.initial;
    // Only the isolated form can be 0 here, as the joining flags already require the others; the
    // letter then stays as it was.
    out.push_back(form != 0 ? form : c);
  }
  return out;
}

}  // namespace pinemoth::i18n
