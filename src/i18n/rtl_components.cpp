/*
 * Keeps one process-wide set of component sources behind a mutex, filled on first use with the two
 * ICU sources. Readers receive a copy, so components are built outside the lock. A scoped
 * replacement swaps its own set in and puts the earlier one back when it ends.
 */
#include "i18n/rtl_components.hpp"

#include <mutex>
#include <utility>

#include "i18n/arabic_shaper.hpp"
#include "i18n/bidi_reorderer.hpp"

namespace pinemoth::i18n {
namespace {

std::mutex sources_mutex;

// Returns the shared set itself, so callers hold sources_mutex while they use the reference.
RtlComponentSources& installed_sources() {
  static RtlComponentSources sources = icu_rtl_component_sources();
  return sources;
}

}  // namespace

RtlComponentSources icu_rtl_component_sources() {
  return {
      [] {
        // Built once; a failed build throws and is tried again on the next call.
        static const auto shaper = std::make_shared<const IcuArabicShaper>();
        return std::shared_ptr<const TextShaper>(shaper);
      },
      [] {
        static const auto reorderer = std::make_shared<const IcuBidiReorderer>();
        return std::shared_ptr<const TextReorderer>(reorderer);
      },
  };
}

RtlComponentSources current_rtl_component_sources() {
  std::lock_guard lock(sources_mutex);
  return installed_sources();
}

ScopedRtlComponentSources::ScopedRtlComponentSources(RtlComponentSources sources) {
  std::lock_guard lock(sources_mutex);
  // Each replacement restores the set it found, so nested ones must end in reverse order.
  previous_ = std::exchange(installed_sources(), std::move(sources));
}

ScopedRtlComponentSources::~ScopedRtlComponentSources() {
  std::lock_guard lock(sources_mutex);
  installed_sources() = std::move(previous_);
}

}  // namespace pinemoth::i18n
