#include "validator/fixed_query.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace tovrel::validator {

namespace {

struct Pair {
  std::string_view original;
  std::string_view replacement;
  bool operator==(const Pair&) const = default;
};

struct PairHash {
  std::size_t operator()(const Pair& p) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(p.original);
    return h ^ (std::hash<std::string_view>{}(p.replacement) + 0x9e3779b97f4a7c15ULL + (h << 6) +
                (h >> 2));
  }
};

// `text` with every non-overlapping occurrence of `from` replaced, scanning
// left to right from `hit`, the first one, written into `out`.
void replace_all(std::string_view text, std::string& out, std::size_t hit, std::string_view from,
                 std::string_view to) {
  out.clear();
  out.reserve(text.size() + to.size());
  std::size_t pos = 0;
  do {
    out.append(text.substr(pos, hit - pos));
    out += to;
    pos = hit + from.size();
    hit = text.find(from, pos);
  } while (hit != std::string_view::npos);
  out.append(text.substr(pos));
}

}  // namespace

std::optional<std::string> build_fixed_query(std::string_view query,
                                             std::span<const ValidationDiagnostic> diagnostics) {
  // A handful of pairs (the usual case) is deduplicated by a linear search
  // and ordered by insertion; more go through a hash set and a merge sort.
  constexpr std::size_t kFew = 16;
  std::vector<Pair> pairs;
  std::unordered_set<Pair, PairHash> seen;
  bool any_error = false;
  for (const ValidationDiagnostic& d : diagnostics) {
    if (d.severity != Severity::Error) continue;
    any_error = true;
    if (!d.suggestion) return std::nullopt;
    Pair p{d.suggestion->original, d.suggestion->replacement};
    if (seen.empty() && pairs.size() < kFew) {
      if (std::find(pairs.begin(), pairs.end(), p) == pairs.end()) pairs.push_back(p);
      continue;
    }
    if (seen.empty()) seen.insert(pairs.begin(), pairs.end());
    if (seen.insert(p).second) pairs.push_back(p);
  }
  if (!any_error) return std::nullopt;
  const auto longer = [](const Pair& a, const Pair& b) {
    return a.original.size() > b.original.size();
  };
  if (pairs.size() <= kFew) {
    // Insertion sort: stable, and no buffer to allocate.
    for (std::size_t i = 1; i < pairs.size(); ++i) {
      const Pair p = pairs[i];
      std::size_t j = i;
      for (; j > 0 && longer(p, pairs[j - 1]); --j) pairs[j] = pairs[j - 1];
      pairs[j] = p;
    }
  } else {
    std::stable_sort(pairs.begin(), pairs.end(), longer);
  }
  // The text so far is the query itself until the first replacement, then
  // `text`; each replacement is written into the other buffer and swapped in.
  std::string text, scratch;
  std::string_view current = query;
  bool replaced = false;
  for (const Pair& p : pairs) {
    // An empty original would match between every pair of bytes; it names
    // nothing to replace.
    if (p.original.empty()) continue;
    const std::size_t hit = current.find(p.original);
    if (hit == std::string_view::npos) continue;
    replace_all(current, scratch, hit, p.original, p.replacement);
    text.swap(scratch);
    current = text;
    replaced = true;
  }
  if (!replaced) return std::string(query);
  return text;
}

}  // namespace tovrel::validator
