#include "i18n/bidi_reorderer.hpp"

#include <unicode/uchar.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <memory>
#include <vector>

namespace pinemoth::i18n {
namespace {

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};
using BidiHandle = std::unique_ptr<UBiDi, BidiCloser>;

BidiHandle open_bidi() {
  UErrorCode status = U_ZERO_ERROR;
  BidiHandle bidi(ubidi_openSized(0, 0, &status));
  if (U_FAILURE(status) || !bidi) {
    throw BidiReorderingError(std::string("ubidi_openSized failed: ") + u_errorName(status));
  }
  return bidi;
}

void check(UErrorCode status, const char* operation) {
  if (U_FAILURE(status)) {
    throw BidiReorderingError(std::string(operation) + " failed: " + u_errorName(status));
  }
}

// Paragraph separators of the algorithm (LF, CR, ...), where one line ends and the next begins.
bool is_line_break(char32_t c) {
  return u_charDirection(static_cast<UChar32>(c)) == U_BLOCK_SEPARATOR;
}

bool is_left_out(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
    case U_BOUNDARY_NEUTRAL:
      return true;
    default:
      return false;
  }
}

std::u32string reorder_line(UBiDi* bidi, std::u32string_view line) {
  if (line.empty()) return {};
  const icu::UnicodeString logical = icu::UnicodeString::fromUTF32(
      reinterpret_cast<const UChar32*>(line.data()), static_cast<int32_t>(line.size()));
  UErrorCode status = U_ZERO_ERROR;
  ubidi_setPara(bidi, logical.getBuffer(), logical.length(), UBIDI_RTL, nullptr, &status);
  check(status, "ubidi_setPara");
  // Mirroring and controls aside, the visual text has as many code units as the logical one.
  std::vector<UChar> visual(static_cast<std::size_t>(logical.length()) + 1);
  const int32_t length = ubidi_writeReordered(bidi, visual.data(), static_cast<int32_t>(visual.size()),
                                              UBIDI_DO_MIRRORING, &status);
  check(status, "ubidi_writeReordered");
  std::u32string out;
  out.reserve(line.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U16_NEXT(visual.data(), i, length, c);
    if (!is_left_out(static_cast<char32_t>(c))) out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

IcuBidiReorderer::IcuBidiReorderer() {
  try {
    open_bidi();
  } catch (const BidiReorderingError& error) {
    throw RtlComponentUnavailable(error.what());
  }
}

std::u32string IcuBidiReorderer::reorder(std::u32string_view text) const {
  // One UBiDi object per call: the reorderer is shared between threads.
  const BidiHandle bidi = open_bidi();
  std::u32string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_line_break(text[end])) ++end;
    out += reorder_line(bidi.get(), text.substr(start, end - start));
    // The line break itself stays where it is, at the end of its line (CR LF comes out as a line
    // ending in CR followed by an empty one, which is the same text).
    if (end < text.size()) out.push_back(text[end++]);
    start = end;
  }
  return out;
}

}  // namespace pinemoth::i18n
