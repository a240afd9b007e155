#include "i18n/run_order.hpp"

#include <unicode/uchar.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "i18n/bidi_reorderer.hpp"

namespace pinemoth::i18n {
namespace {

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

void check(UErrorCode status, const char* operation) {
  if (U_FAILURE(status)) throw BidiReorderingError(std::string(operation) + " failed: " + u_errorName(status));
}

UCharDirection direction(char32_t c) { return u_charDirection(static_cast<UChar32>(c)); }

// Letters, marks and the joiners that the output's shaping needs inside a word stay together; the
// rest of a right-to-left run (spaces, punctuation) is placed by this pass.
bool is_word_character(char32_t c) {
  if (c == U'\u200C' || c == U'\u200D') return true;
  switch (direction(c)) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_LEFT_TO_RIGHT:
    case U_DIR_NON_SPACING_MARK:
    case U_EUROPEAN_NUMBER:
    case U_ARABIC_NUMBER:
      return true;
    default:
      return false;
  }
}

// Direction controls would fight the marks placed here; like the other preparation, leave them out.
bool is_left_out(char32_t c) {
  if (c == U'\u200C' || c == U'\u200D') return false;
  switch (direction(c)) {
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

class PieceWriter {
 public:
  explicit PieceWriter(std::u32string& out) : out_(out), start_(out.size()) {}
  void add(std::u32string_view piece) {
    if (piece.empty()) return;
    if (out_.size() > start_) out_.push_back(left_to_right_mark);
    out_ += piece;
  }

 private:
  std::u32string& out_;
  std::size_t start_;
};

// A right-to-left run, given in logical order: its words and the stretches between them come in
// reverse order, each word as it is, each stretch reversed with its characters mirrored.
void add_right_to_left_run(std::u32string_view run, PieceWriter& pieces) {
  std::vector<std::u32string> parts;
  std::size_t i = 0;
  while (i < run.size()) {
    const bool word = is_word_character(run[i]);
    std::size_t end = i;
    while (end < run.size() && is_word_character(run[end]) == word) ++end;
    std::u32string part(run.substr(i, end - i));
    if (!word) {
      std::u32string mirrored;
      for (auto c = part.rbegin(); c != part.rend(); ++c) mirrored.push_back(static_cast<char32_t>(u_charMirror(static_cast<UChar32>(*c))));
      part = std::move(mirrored);
    }
    parts.push_back(std::move(part));
    i = end;
  }
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) pieces.add(*part);
}

void order_line(std::u32string_view line, std::u32string& out) {
  std::u32string kept;
  for (const char32_t c : line) {
    if (!is_left_out(c)) kept.push_back(c);
  }
  if (kept.empty()) return;
  const icu::UnicodeString logical = icu::UnicodeString::fromUTF32(
      reinterpret_cast<const UChar32*>(kept.data()), static_cast<int32_t>(kept.size()));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(0, 0, &status));
  check(status, "ubidi_openSized");
  ubidi_setPara(bidi.get(), logical.getBuffer(), logical.length(), UBIDI_RTL, nullptr, &status);
  check(status, "ubidi_setPara");
  const int32_t runs = ubidi_countRuns(bidi.get(), &status);
  check(status, "ubidi_countRuns");
  // ICU counts in UTF-16 units; the runs are taken back to code points through the logical text.
  PieceWriter pieces(out);
  for (int32_t r = 0; r < runs; ++r) {
    int32_t start = 0;
    int32_t length = 0;
    const UBiDiDirection run_direction = ubidi_getVisualRun(bidi.get(), r, &start, &length);
    const int32_t first = logical.countChar32(0, start);
    const int32_t count = logical.countChar32(start, length);
    const std::u32string_view run = std::u32string_view(kept).substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
    if (run_direction == UBIDI_RTL) {
      add_right_to_left_run(run, pieces);
    } else {
      pieces.add(run);
    }
  }
}

}  // namespace

std::u32string order_for_shaping_output(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size() * 2);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && direction(text[end]) != U_BLOCK_SEPARATOR) ++end;
    order_line(text.substr(start, end - start), out);
    if (end < text.size()) out.push_back(text[end++]);
    start = end;
  }
  return out;
}

}  // namespace pinemoth::i18n
