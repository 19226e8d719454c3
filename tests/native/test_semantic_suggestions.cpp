// Name suggestions over many generated words: the search must pick exactly
// the candidate a plain distance table picks, whatever the word's length
// (short words take a bit-parallel distance, long ones a table of rows).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "text/unicode.h"

namespace {

std::size_t table_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t sub = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({sub, d[i - 1][j] + 1, d[i][j - 1] + 1});
    }
  }
  return d[a.size()][b.size()];
}

// The rule as stated: the first length test compares the texts as written
// against the shrinking bound, then the full distance of the lowered texts.
std::optional<std::string_view> reference(std::string_view word,
                                          const std::vector<std::string_view>& candidates) {
  const std::string lower_word = tovrel::text::to_lower(word);
  std::size_t bound = 3;
  std::optional<std::string_view> best;
  for (std::string_view cand : candidates) {
    const std::size_t gap = cand.size() > word.size() ? cand.size() - word.size()
                                                      : word.size() - cand.size();
    if (gap > bound) continue;
    const std::size_t d = table_distance(lower_word, tovrel::text::to_lower(cand));
    if (d > bound) continue;
    if (d == 0) return cand;
    best = cand;
    bound = d - 1;
  }
  return best;
}

std::string mutate(std::string s, std::mt19937& rng, const std::string& alphabet) {
  std::uniform_int_distribution<int> edits(0, 5);
  const int n = edits(rng);
  for (int k = 0; k < n; ++k) {
    const char c = alphabet[rng() % alphabet.size()];
    switch (rng() % 4) {
      case 0: s.insert(s.begin() + static_cast<long>(rng() % (s.size() + 1)), c); break;
      case 1: if (!s.empty()) s.erase(s.begin() + static_cast<long>(rng() % s.size())); break;
      case 2: if (!s.empty()) s[rng() % s.size()] = c; break;
      default:  // a case change only: no distance at all
        if (!s.empty()) {
          char& x = s[rng() % s.size()];
          if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        }
        break;
    }
  }
  return s;
}

}  // namespace

TEST(SuggestionSearch, GeneratedWordsPickWhatTheDistanceTablePicks) {
  std::mt19937 rng(20261216);
  // A small alphabet makes near misses, ties and repeated bytes common;
  // the capitals and the multi-byte letter exercise the lowering.
  const std::string alphabet = "abcAB_\xC3\x84";
  std::size_t found = 0;
  for (int round = 0; round < 4000; ++round) {
    // Lengths around the 64-byte edge of the bit-parallel form too.
    const std::size_t len = round % 5 == 0 ? 58 + rng() % 12 : 1 + rng() % 12;
    std::string word;
    for (std::size_t i = 0; i < len; ++i) word += "abcAB_"[rng() % 6];
    std::vector<std::string> owned;
    const std::size_t count = rng() % 8;
    for (std::size_t i = 0; i < count; ++i) owned.push_back(mutate(word, rng, alphabet));
    std::vector<std::string_view> candidates(owned.begin(), owned.end());
    const auto expected = reference(word, candidates);
    const auto got = tovrel::closest_match(word, candidates);
    ASSERT_EQ(got.has_value(), expected.has_value()) << word;
    if (got) {
      // The same candidate, not just an equal text.
      EXPECT_EQ(got->data(), expected->data()) << word;
      ++found;
    }
  }
  EXPECT_GT(found, 1000u);  // the generator does produce matches
}

TEST(SuggestionSearch, WordsAtTheEdgesOfTheBitParallelForm) {
  const std::string w64(64, 'a'), w65(65, 'a');
  struct Case {
    std::string word;
    std::vector<std::string> candidates;
    std::optional<std::size_t> expected;  // index into candidates
  };
  const std::vector<Case> cases = {
      {"a", {"", "b", "A"}, 2},                       // "" is 1 away, "b" too, "A" is 0
      {"a", {"bcde"}, std::nullopt},                  // 4 away by length
      {"ab", {"ba"}, 0},                              // a swap is 2 edits
      {w64, {w64 + "bcd", std::string(61, 'a')}, 0},  // 3 inserted at the end, then 3 dropped
      {w64, {"b" + w64.substr(1)}, 0},                // the first byte of a full word
      {w64, {w64.substr(0, 63) + "B"}, 0},            // the last byte of a full word
      {w64, {std::string(32, 'a') + "xyzw" + std::string(32, 'a')}, std::nullopt},
      {w65, {std::string(62, 'a'), "A" + w64}, 1},   // too long for one machine word
      {"Persn", {"Movie", "Person", "Persona"}, 1},
      {"PERSON", {"pers\xC3\xB6n", "person"}, 1},     // the multi-byte one is 2 bytes off
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> candidates(c.candidates.begin(), c.candidates.end());
    const auto got = tovrel::closest_match(c.word, candidates);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.word;
    if (got) {
      EXPECT_EQ(got->data(), candidates[*c.expected].data()) << c.word;
    }
  }
}

TEST(SuggestionSearch, FixesAgreeWithTheSuffixAndSuggestionFunctions) {
  // Close names of every length around the size a fix holds inline, and a
  // long one: the fix must give the very texts the separate functions give.
  for (std::size_t n : {1u, 2u, 16u, 30u, 31u, 32u, 33u, 47u, 48u, 100u}) {
    const std::string name(n, 'q');
    const std::string word = name + "x";  // one edit away
    const std::vector<std::string_view> candidates = {"zzzzzzzz", name};
    const tovrel::SourceRange where{7, static_cast<std::uint32_t>(7 + word.size())};
    const tovrel::NameFix label = tovrel::label_fix(word, where, candidates);
    EXPECT_EQ(label.suffix(), tovrel::label_suffix(word, candidates)) << n;
    ASSERT_TRUE(label.suggestion) << n;
    EXPECT_EQ(label.suggestion->range, where);
    const auto label_alone = tovrel::label_suggestion(word, candidates);
    EXPECT_EQ(label.suggestion->original, label_alone->original);
    EXPECT_EQ(label.suggestion->replacement, label_alone->replacement);
    EXPECT_EQ(label.suggestion->description, label_alone->description);
    const tovrel::NameFix property = tovrel::property_fix(word, where, candidates);
    EXPECT_EQ(property.suffix(), tovrel::property_suffix(word, candidates)) << n;
    ASSERT_TRUE(property.suggestion) << n;
    EXPECT_EQ(property.suggestion->range, where);
    EXPECT_EQ(property.suggestion->description,
              tovrel::property_suggestion(word, candidates)->description);
  }
  const tovrel::NameFix none = tovrel::label_fix("abcdefgh", {}, std::vector<std::string_view>{"z"});
  EXPECT_EQ(none.suffix(), "");
  EXPECT_FALSE(none.suggestion);
  // An empty name in the schema is still a name to suggest.
  const tovrel::NameFix empty = tovrel::label_fix("a", {}, std::vector<std::string_view>{""});
  EXPECT_EQ(empty.suffix(), ", did you mean :?");
}
