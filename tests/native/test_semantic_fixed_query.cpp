// The corrected query over generated suggestion lists, few and many: the
// pairs must be deduplicated and ordered the same way whatever their number.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "validator/fixed_query.h"

namespace {

using tovrel::DiagnosticCode;
using tovrel::Severity;
using tovrel::Suggestion;
using tovrel::ValidationDiagnostic;

// The rule spelt out: distinct pairs in order of discovery, stably sorted by
// decreasing original length, each applied to the whole text left to right.
std::string apply_pairs(std::string text, const std::vector<ValidationDiagnostic>& diags) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& d : diags) {
    std::pair<std::string, std::string> p{d.suggestion->original, d.suggestion->replacement};
    if (std::find(pairs.begin(), pairs.end(), p) == pairs.end()) pairs.push_back(p);
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first.size() > b.first.size();
  });
  for (const auto& [from, to] : pairs) {
    if (from.empty()) continue;
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
      out.append(text, pos, hit - pos);
      out += to;
    }
    out.append(text, pos);
    text = out;
  }
  return text;
}

std::string word(std::mt19937& rng, std::size_t max_len) {
  std::string s(1 + rng() % max_len, 'a');
  for (char& c : s) c = "abc:"[rng() % 4];
  return s;
}

}  // namespace

TEST(FixedQueryPairs, FewAndManyPairsGiveTheSameTextAsTheRule) {
  std::mt19937 rng(7);
  for (int round = 0; round < 600; ++round) {
    // From one pair to well past the point where a hash set takes over,
    // drawn from a small pool so that duplicates and equal lengths abound.
    const std::size_t count = 1 + rng() % 60;
    std::vector<std::pair<std::string, std::string>> pool;
    for (std::size_t i = 0; i < 1 + rng() % 40; ++i) pool.emplace_back(word(rng, 4), word(rng, 3));
    std::vector<ValidationDiagnostic> diags;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& [from, to] = pool[rng() % pool.size()];
      diags.push_back({DiagnosticCode::UnknownNodeLabel, Severity::Error, "m",
                       Suggestion{from, to, "d"}, std::nullopt});
    }
    const std::string query = word(rng, 80);
    EXPECT_EQ(tovrel::validator::build_fixed_query(query, diags), apply_pairs(query, diags))
        << query << " with " << count << " pairs";
  }
}
