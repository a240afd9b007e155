// Persian and Arabic as the program's widgets draw them, against the same logical text laid out
// right to left by Chromium in the same font file: every word's ink must stand where the reference
// puts it, in the same order, and a right-aligned line must end at the same distance from the right
// edge. Renderers differ by a pixel here and there (hinting, smoothing, rounded advances that add
// up along a line), so each word's ink is looked for near where the word before it was found, and
// compared smoothed; a word that stands elsewhere, is turned around or drawn in other forms does
// not match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_free.hpp"
#include "app/free_app.hpp"
#include "app/wrapped_text.hpp"
#include "chrome/devtools_client.hpp"
#include "common/base64.hpp"
#include "i18n/line_breaking.hpp"
#include "i18n/rtl_display.hpp"
#include "platform/interface_font.hpp"
#include "support/chromium_instance.hpp"
#include "support/environment.hpp"
#include "support/window_pixels.hpp"
#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace pinemoth::app {
namespace {

constexpr int font_pixels = 16;
constexpr int step_allowed = 5;      // pixels a word may stand off its place beside the word before
constexpr int drift_allowed = 24;    // pixels a word may stand off its place in the reference
constexpr int edge_allowed = 4;      // pixels the right end of a line may differ by
constexpr double least_match = 0.75;  // correlation of a word's ink with the reference's

// Ink of a line, 0 (none) to 1 (full), row by row.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<double> cover;
  double at(int x, int y) const {
    return x >= 0 && x < width && y >= 0 && y < height ? cover[static_cast<std::size_t>(y) * width + x] : 0.0;
  }
};

struct Word {
  double left = 0;
  double right = 0;
};

// One line as Chromium lays it out right to left in a box of the widget's width: its ink and the
// place of each of its words, in logical order.
struct ReferenceLine {
  Ink ink;
  std::vector<Word> words;
};

// The font of the interface in `language`, as Chromium is to find it: the file that the program
// registers itself, or the family that the system has.
struct FontSource {
  std::string family;
  std::string file;  // empty for a family of the system
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const reference_script = R"JS(async (a) => {
  let family = a.family;
  if (a.font) {
    const bytes = Uint8Array.from(atob(a.font), (c) => c.charCodeAt(0));
    const face = new FontFace('ReferenceFont', bytes.buffer);
    await face.load();
    document.fonts.add(face);
    family = 'ReferenceFont';
  }
  const font = `${a.pixels}px "${family}"`;
  await document.fonts.load(font, a.lines.join(' '));
  const lines = [];
  for (const line of a.lines) {
    const box = document.createElement('div');
    box.dir = 'rtl';
    box.style.cssText = `font: ${font}; width: ${a.width}px; white-space: pre; text-align: right;` +
        'position: absolute; left: 0; top: 0; margin: 0; padding: 0';
    const text = document.createTextNode(line);
    box.appendChild(text);
    document.body.appendChild(box);
    const words = [];
    let at = 0;
    for (const word of line.split(' ')) {
      if (word) {
        const range = document.createRange();
        range.setStart(text, at);
        range.setEnd(text, at + word.length);
        const rect = range.getBoundingClientRect();
        words.push([rect.left, rect.right]);
      }
      at += word.length + 1;
    }
    box.remove();
    const canvas = document.createElement('canvas');
    canvas.width = a.width;
    canvas.height = a.pixels * 3;
    const g = canvas.getContext('2d');
    g.font = font;
    g.direction = 'rtl';
    g.textAlign = 'right';
    g.fillText(line, a.width, a.pixels * 2);
    const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
    const cover = new Array(canvas.width * canvas.height);
    for (let i = 0; i < cover.length; ++i) cover[i] = data[i * 4 + 3];
    lines.push({words, width: canvas.width, height: canvas.height, cover});
  }
  return lines;
})JS";

// A headless Chromium that lays out reference lines.
class Reference {
 public:
  Reference()
      : client_(chrome::DevToolsClient::start()),
        page_(client_->connect_over_cdp(chromium_.endpoint())->contexts().at(0)->new_page()) {}
  ~Reference() { client_->stop(); }

  std::vector<ReferenceLine> lay_out(const FontSource& font, const std::vector<std::string>& lines, int width) {
    common::Json argument = {{"family", font.family}, {"pixels", font_pixels}, {"width", width},
                             {"lines", lines}, {"font", nullptr}};
    if (!font.file.empty()) argument["font"] = encoded_font(font.file);
    const common::Json result = page_->evaluate(reference_script, argument);
    std::vector<ReferenceLine> laid_out;
    for (const common::Json& line : result) {
      ReferenceLine reference;
      reference.ink.width = line.at("width").get<int>();
      reference.ink.height = line.at("height").get<int>();
      for (const common::Json& alpha : line.at("cover")) reference.ink.cover.push_back(alpha.get<double>() / 255);
      for (const common::Json& word : line.at("words"))
        reference.words.push_back({word.at(0).get<double>(), word.at(1).get<double>()});
      laid_out.push_back(std::move(reference));
    }
    return laid_out;
  }

 private:
  static std::string encoded_font(const std::string& file) { return common::encode_base64(read_file(file)); }

  test::ChromiumInstance chromium_;
  std::shared_ptr<chrome::DevToolsClient> client_;
  std::shared_ptr<chrome::Page> page_;
};

// The ink of each line of a label's pixels: the label holds `count` lines of `line_height` rows,
// centred in its height.
std::vector<Ink> ink_of_lines(const test::GreyImage& pixels, int count, int line_height) {
  std::vector<Ink> lines;
  const int top = (pixels.height - count * line_height) / 2;
  for (int line = 0; line < count; ++line) {
    Ink ink{pixels.width, line_height, std::vector<double>(static_cast<std::size_t>(pixels.width) * line_height)};
    for (int y = 0; y < line_height; ++y) {
      const int row = top + line * line_height + y;
      if (row < 0 || row >= pixels.height) continue;
      for (int x = 0; x < pixels.width; ++x) ink.cover[static_cast<std::size_t>(y) * ink.width + x] = (255 - pixels.at(x, row)) / 255.0;
    }
    lines.push_back(std::move(ink));
  }
  return lines;
}

// `ink` smoothed over its neighbours, so that the renderers' different hinting of a stem counts little.
Ink smoothed(const Ink& ink) {
  constexpr double weights[] = {1, 2, 1};
  Ink out{ink.width, ink.height, std::vector<double>(ink.cover.size())};
  for (int y = 0; y < ink.height; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      double sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += ink.at(x + dx, y + dy) * weights[dx + 1] * weights[dy + 1];
      out.cover[static_cast<std::size_t>(y) * ink.width + x] = sum / 16;
    }
  }
  return out;
}

// The first and last column, and the ink-weighted mean row, of a line's ink.
struct Extent {
  int left = -1;
  int right = -1;
  double middle = 0;
};

Extent extent_of(const Ink& ink) {
  Extent extent;
  double mass = 0, rows = 0;
  for (int x = 0; x < ink.width; ++x) {
    double column = 0;
    for (int y = 0; y < ink.height; ++y) column += ink.at(x, y), rows += ink.at(x, y) * y;
    mass += column;
    if (column < 0.3) continue;
    if (extent.left < 0) extent.left = x;
    extent.right = x;
  }
  extent.middle = mass > 0 ? rows / mass : 0;
  return extent;
}

// The correlation of the reference's ink in columns [from, to) with the drawn ink moved by
// (dx, dy); for a word of few columns (a colon, a slash), how much of its ink is there.
double match(const Ink& reference, const Ink& drawn, int from, int to, int dx, int dy) {
  std::vector<double> a, b;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = from; x < to; ++x) a.push_back(reference.at(x, y)), b.push_back(drawn.at(x + dx, y + dy));
  }
  const double n = static_cast<double>(a.size());
  double mean_a = 0, mean_b = 0;
  for (std::size_t i = 0; i < a.size(); ++i) mean_a += a[i] / n, mean_b += b[i] / n;
  if (to - from < 4) return std::min(mean_a, mean_b) / std::max({mean_a, mean_b, 1e-9});
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - mean_a) * (b[i] - mean_b);
    aa += (a[i] - mean_a) * (a[i] - mean_a);
    bb += (b[i] - mean_b) * (b[i] - mean_b);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// What differs between a drawn line and its reference; empty when they agree.
std::string line_differences(const Ink& drawn_ink, const ReferenceLine& reference, const std::vector<std::string>& words) {
  const Ink drawn = smoothed(drawn_ink), wanted = smoothed(reference.ink);
  const Extent ours = extent_of(drawn_ink), theirs = extent_of(reference.ink);
  if (ours.left < 0) return "nothing is drawn";
  std::ostringstream out;
  const int width = drawn.width;
  if (std::abs(ours.right - theirs.right) > edge_allowed)
    out << "the line ends " << width - 1 - ours.right << " px from the right edge, the reference "
        << width - 1 - theirs.right << " px; ";
  const double scale = double(ours.right - ours.left + 1) / std::max(1, theirs.right - theirs.left + 1);
  if (scale < 0.85 || scale > 1.15) out << "the line is " << scale << " times as wide as the reference; ";
  const int rise = static_cast<int>(std::lround(ours.middle - theirs.middle));
  // Words are followed in reading order from the right end.
  int drift = ours.right - theirs.right;
  for (std::size_t w = 0; w < reference.words.size() && w < words.size(); ++w) {
    const int from = std::clamp(static_cast<int>(std::floor(reference.words[w].left)), 0, width);
    const int to = std::clamp(static_cast<int>(std::ceil(reference.words[w].right)), 0, width);
    double best = -2;
    int best_shift = drift;
    for (int shift = drift - step_allowed; shift <= drift + step_allowed; ++shift) {
      if (std::abs(shift - (ours.right - theirs.right)) > drift_allowed) continue;
      for (int dy = rise - 1; dy <= rise + 1; ++dy) {
        const double found = match(wanted, drawn, from, to, shift, dy);
        if (found > best) best = found, best_shift = shift;
      }
    }
    if (best < least_match)
      out << "word " << w + 1 << " \"" << words[w] << "\" is not where the reference has it (match " << best
          << " at " << best_shift << " px); ";
    else
      drift = best_shift;
  }
  return out.str();
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct Sample {
  const char* what;
  const char* text;
  int width;         // of the label, in pixels
  bool wrapped = false;
};

class ReadingOrder : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    language = GetParam();
    font = {platform::interface_font_family("Segoe UI"), ""};
    if (language == "fa" && _register_private_font(ROOT() / "assets" / "Vazir-Medium-FD.ttf")) {
      font = {"Vazir FD", (ROOT() / "assets" / "Vazir-Medium-FD.ttf").string()};
    } else if (test::under_wine()) {
      font.family = "DejaVu Sans";  // the stand-in for Segoe UI there (scripts/test-windows.sh)
    }
    tk_font = tk::Value({language == "fa" && !font.file.empty() ? std::string("Vazir FD")
                                                                 : platform::interface_font_family("Segoe UI"),
                         -font_pixels});
    window = tk::Widget(tk, ".samples");
    tk.call({"toplevel", window.path(), "-background", "#ffffff"});
    tk.call({"wm", "geometry", window.path(), "1040x520+0+0"});
    tk.update();
    test::keep_window_contents(window.interp().eval({"winfo", "id", window.path()}));
  }

  // A label of the program's kind showing `shown`, right-aligned in `width` pixels, at `y`.
  tk::Widget label(const std::string& shown, int width, int y) {
    const tk::Widget made = window.create("ttk::label", {"-text", shown, "-font", tk_font, "-anchor", "e",
                                                        "-justify", "right", "-padding", 0, "-background",
                                                        "#ffffff", "-foreground", "#000000"});
    tk.call({"place", made.path(), "-x", 0, "-y", y, "-width", width});
    return made;
  }

  // Differences between the label that shows `logical_lines` and the reference, line by line.
  std::string compare(Reference& reference, const tk::Widget& shown, const std::vector<std::string>& logical_lines) {
    tk.update();
    const int line_height = std::stoi(tk.eval({"font", "metrics", tk_font, "-linespace"}));
    const test::GreyImage pixels = test::window_pixels(tk.eval({"winfo", "id", shown.path()}));
    const std::vector<Ink> drawn = ink_of_lines(pixels, static_cast<int>(logical_lines.size()), line_height);
    const std::vector<ReferenceLine> expected = reference.lay_out(font, logical_lines, pixels.width);
    std::string differences;
    for (std::size_t i = 0; i < logical_lines.size(); ++i) {
      const std::string line = line_differences(drawn[i], expected.at(i), words_of(logical_lines[i]));
      if (!line.empty()) differences += "line " + std::to_string(i + 1) + ": " + line + "\n";
    }
    return differences;
  }

  tk::Interp tk;
  tk::Widget window{tk, "."};
  std::string language;
  FontSource font;
  tk::Value tk_font;
};

const Sample persian[] = {
    {"digits at the start", "1. جمع\u200Cآوری", 300},
    {"a Latin word inside", "مسیر Chrome تنظیم نشده است", 400},
    {"guillemets and parentheses", "نسخه «حرفه\u200Cای» (تا 10 حساب)", 400},
    {"a colon at the end", "جستجوی حساب / کد کوتاه:", 400},
    {"a symbol from another font", "راهنما ⓘ درباره برنامه", 400},
    {"a line of more than 200 bytes",
     "با نسخه حرفه\u200Cای برنامه می\u200Cتوانید تا ده حساب اینستاگرام را هم\u200Cزمان بررسی کنید و "
     "ریلزهای پربازدید را هوشمندانه\u200Cتر انتخاب کنید.",
     1020},
    {"a wrapped paragraph",
     "برای شروع، مسیر Chrome را در صفحه تنظیمات وارد کنید، سپس حساب اینستاگرام خود را اضافه کنید و "
     "در پایان جمع\u200Cآوری را از داشبورد آغاز کنید.",
     300, true},
};

const Sample arabic[] = {
    {"digits at the start", "1. جمع البيانات", 300},
    {"a Latin word inside", "لم يتم ضبط مسار Chrome بعد", 400},
    {"guillemets and parentheses", "الإصدار «الاحترافي» (حتى 10 حسابات)", 400},
    {"a colon at the end", "البحث عن حساب / رمز قصير:", 400},
    {"a symbol from another font", "المساعدة ⓘ حول البرنامج", 400},
    {"a line of more than 200 bytes",
     "مع الإصدار الاحترافي يمكنك فحص ما يصل إلى عشرة حسابات إنستغرام في وقت واحد واختيار المقاطع "
     "الأكثر مشاهدة بذكاء أكبر.",
     1020},
    {"a wrapped paragraph",
     "للبدء أدخل مسار Chrome في صفحة الإعدادات، ثم أضف حساب إنستغرام الخاص بك، وفي النهاية ابدأ "
     "الجمع من لوحة التحكم.",
     300, true},
};

TEST_P(ReadingOrder, WordsStandWhereARightToLeftLayoutPutsThem) {
  Reference reference;
  const auto& samples = language == "fa" ? persian : arabic;
  int y = 0;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.what);
    const std::string text = sample.text;
    std::string shown = i18n::display_text(text, language);
    std::vector<std::string> lines = {text};
    const tk::Widget made = label(shown, sample.width, y);
    if (sample.wrapped) {
      set_wrapped_text(made, text, language, sample.width, "-wraplength");
      lines = i18n::break_into_lines(text, sample.width, [&](std::string_view line) {
        return std::stoll(tk.eval({"font", "measure", tk_font, i18n::display_text(line, language)}));
      });
      ASSERT_GT(lines.size(), 2u);
    }
    EXPECT_EQ(compare(reference, made, lines), "") << made.cget("-text");
    y += static_cast<int>(made.winfo("reqheight")) + 4;
  }

  // The comparison tells a wrong layout apart: the same text handed over unprepared, in logical
  // order, is drawn left to right on both systems.
  const Sample& latin_inside = samples[1];
  const tk::Widget unprepared = label(latin_inside.text, latin_inside.width, y);
  EXPECT_NE(compare(reference, unprepared, {latin_inside.text}), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, ReadingOrder, testing::Values("fa", "ar"));

}  // namespace
}  // namespace pinemoth::app
