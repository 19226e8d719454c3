#pragma once
// A set of names (views) for the checks that remember what they have seen:
// a short list held inline and searched linearly, switching to a hash set once
// it grows, so that patterns and projections with thousands of names stay
// linear and the usual handful of names costs no allocation.
// The inline list is kept for its measured gain: with the hash set alone,
// bench_alloc's all.validate_allocs on the model corpus rises from 1.98 to
// 5.62 blocks per call, and validate takes some 6% longer.

#include <cstddef>
#include <string_view>
#include <unordered_set>

namespace tovrel::validator {

class NameSet {
 public:
  NameSet() {}  // the inline slots are written before they are read

  bool contains(std::string_view name) const {
    if (!large_.empty()) return large_.count(name) != 0;
    for (std::size_t i = 0; i < small_count_; ++i) {
      if (small_size_[i] == name.size() &&
          std::string_view(small_data_[i], small_size_[i]) == name) {
        return true;
      }
    }
    return false;
  }
  // True when the name was not in the set yet.
  bool insert(std::string_view name) {
    if (contains(name)) return false;
    if (large_.empty() && small_count_ < kSmall) {
      small_data_[small_count_] = name.data();
      small_size_[small_count_] = name.size();
      ++small_count_;
      return true;
    }
    if (large_.empty()) {
      for (std::size_t i = 0; i < small_count_; ++i) large_.emplace(small_data_[i], small_size_[i]);
    }
    large_.insert(name);
    return true;
  }

 private:
  static constexpr std::size_t kSmall = 16;
  // The first kSmall names, as plain arrays so that a new set costs nothing
  // to set up.
  const char* small_data_[kSmall];
  std::size_t small_size_[kSmall];
  std::size_t small_count_ = 0;
  std::unordered_set<std::string_view> large_;
};

}  // namespace tovrel::validator
