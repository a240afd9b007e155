#pragma once
// A mapping that remembers where each key first came in. The catalogs are merged row by row, and
// a key merged again takes the later value but keeps its first place, which decides the order of
// the prefix candidates of `translate`.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pinemoth::i18n {

template <class Value>
class OrderedTable {
 public:
  using Row = std::pair<std::string, Value>;

  void set(std::string key, Value value) {
    if (auto found = index_.find(key); found != index_.end()) {
      rows_[found->second].second = std::move(value);
      return;
    }
    index_.emplace(key, rows_.size());
    rows_.emplace_back(std::move(key), std::move(value));
  }

  // Keys match character for character: no trimming, folding or normalisation.
  const Value* find(std::string_view key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &rows_[found->second].second;
  }

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const std::vector<Row>& rows() const { return rows_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<Row> rows_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace pinemoth::i18n
