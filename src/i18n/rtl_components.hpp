#pragma once
// The two components behind the right-to-left display pass: Arabic letter shaping and bidirectional
// reordering. The pass asks for them through replaceable sources, so that a test can make either
// one missing (its source throws RtlComponentUnavailable) or failing (it throws while working).
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pinemoth::i18n {

// Names written into the messages that say the display support is missing.
inline constexpr std::string_view shaping_component_name = "ICU Arabic shaping";
inline constexpr std::string_view reordering_component_name = "ICU ubidi";

// Logical text in, logical text out: every Arabic-script letter in its joined presentation form.
class TextShaper {
 public:
  virtual ~TextShaper() = default;
  virtual std::u32string shape(std::u32string_view text) const = 0;
};

// Logical text in, visual text out (first character leftmost), with a right-to-left paragraph.
class TextReorderer {
 public:
  virtual ~TextReorderer() = default;
  virtual std::u32string reorder(std::u32string_view text) const = 0;
};

// A component cannot be provided at all (its data is missing or unusable).
class RtlComponentUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the components come from. Each source returns its component, made once per process, or
// throws RtlComponentUnavailable.
struct RtlComponentSources {
  std::function<std::shared_ptr<const TextShaper>()> shaper;
  std::function<std::shared_ptr<const TextReorderer>()> reorderer;
};

// The components the program uses: both built on ICU.
RtlComponentSources icu_rtl_component_sources();

// The sources in use now.
RtlComponentSources current_rtl_component_sources();

// Replaces the sources while it lives (for tests); the previous ones come back afterwards.
class ScopedRtlComponentSources {
 public:
  explicit ScopedRtlComponentSources(RtlComponentSources sources);
  ~ScopedRtlComponentSources();
  ScopedRtlComponentSources(const ScopedRtlComponentSources&) = delete;
  ScopedRtlComponentSources& operator=(const ScopedRtlComponentSources&) = delete;

 private:
  RtlComponentSources previous_;
};

}  // namespace pinemoth::i18n
