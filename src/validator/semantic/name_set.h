#pragma once
// A set of names (views) for the checks that remember what they have seen:
// a short list searched linearly, switching to a hash set once it grows, so
// that patterns and projections with thousands of names stay linear.

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tovrel::validator {

class NameSet {
 public:
  bool contains(std::string_view name) const {
    if (!large_.empty()) return large_.count(name) != 0;
    for (std::string_view n : small_) {
      if (n == name) return true;
    }
    return false;
  }
  // True when the name was not in the set yet.
  bool insert(std::string_view name) {
    if (contains(name)) return false;
    if (large_.empty() && small_.size() < kSmall) {
      small_.push_back(name);
      return true;
    }
    if (large_.empty()) large_.insert(small_.begin(), small_.end());
    large_.insert(name);
    return true;
  }

 private:
  static constexpr std::size_t kSmall = 16;
  std::vector<std::string_view> small_;
  std::unordered_set<std::string_view> large_;
};

}  // namespace tovrel::validator
