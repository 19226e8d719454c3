// Diagnostic messages filled from the code table, and name suggestions by
// bounded edit distance.

#include "diagnostics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "syntax/quoted_name.h"
#include "text/ascii.h"
#include "text/unicode.h"

namespace tovrel {

namespace {

// A message template cut at its `{}` holes once, at compile time: the
// literal runs around the holes, as offsets into the template.
// Kept for its measured gain: searching each template for its holes on every
// call makes bench_findings' message.format_ns a fifth longer.
struct TemplateRuns {
  static constexpr std::size_t kMaxHoles = 4;
  std::array<std::uint16_t, kMaxHoles + 1> start{};
  std::array<std::uint16_t, kMaxHoles + 1> size{};
  std::uint16_t literal_bytes = 0;
  std::uint8_t holes = 0;
};

constexpr TemplateRuns cut_template(std::string_view tpl) {
  if (tpl.size() > 0xFFFF) throw "a message template is too long for its offsets";
  TemplateRuns t;
  std::size_t i = 0;
  for (;;) {
    const std::size_t hole = tpl.find("{}", i);
    const std::size_t end = hole == std::string_view::npos ? tpl.size() : hole;
    t.start[t.holes] = static_cast<std::uint16_t>(i);
    t.size[t.holes] = static_cast<std::uint16_t>(end - i);
    t.literal_bytes = static_cast<std::uint16_t>(t.literal_bytes + (end - i));
    if (hole == std::string_view::npos) return t;
    // More holes than runs to hold them stops the build here.
    if (t.holes == TemplateRuns::kMaxHoles) throw "a message template has too many holes";
    ++t.holes;
    i = hole + 2;
  }
}

constexpr auto kTemplateRuns = [] {
  std::array<TemplateRuns, kDiagnosticCodeCount> runs{};
  for (std::size_t c = 0; c < kDiagnosticCodeCount; ++c) {
    runs[c] = cut_template(kDiagnosticTable[c].message_template);
  }
  return runs;
}();

}  // namespace

std::string format_message(DiagnosticCode code, std::initializer_list<std::string_view> values) {
  const std::string_view tpl = diagnostic_info(code).message_template;
  const TemplateRuns& t = kTemplateRuns[static_cast<std::size_t>(code)];
  // Values past the holes are ignored; holes past the values stay empty.
  const std::size_t used = std::min<std::size_t>(t.holes, values.size());
  std::size_t total = t.literal_bytes;
  for (std::size_t k = 0; k < used; ++k) total += values.begin()[k].size();
  // Sized once, then every piece copied straight into place.
  std::string out(total, '\0');
  char* at = out.data();
  const auto put = [&at](const char* p, std::size_t n) {
    if (n != 0) std::memcpy(at, p, n);
    at += n;
  };
  put(tpl.data() + t.start[0], t.size[0]);
  for (std::size_t k = 0; k < t.holes; ++k) {
    if (k < used) put(values.begin()[k].data(), values.begin()[k].size());
    put(tpl.data() + t.start[k + 1], t.size[k + 1]);
  }
  return out;
}

namespace {

std::size_t abs_diff(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

using text::ascii_lower;
using text::is_ascii;

// Levenshtein distance over bytes with two rows; gives up (returns a value
// above `bound`) as soon as a whole row exceeds the bound.
std::size_t bounded_distance(std::string_view word, std::string_view cand, std::size_t bound,
                             std::vector<std::size_t>& prev, std::vector<std::size_t>& cur) {
  const std::size_t m = cand.size();
  prev.resize(m + 1);
  cur.resize(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= word.size(); ++i) {
    cur[0] = i;
    std::size_t row_min = cur[0];
    for (std::size_t j = 1; j <= m; ++j) {
      std::size_t v;
      if (word[i - 1] == cand[j - 1]) {
        v = prev[j - 1];
      } else {
        v = 1 + std::min({prev[j - 1], prev[j], cur[j - 1]});
      }
      cur[j] = v;
      row_min = std::min(row_min, v);
    }
    if (row_min > bound) return bound + 1;
    prev.swap(cur);
  }
  return prev[m];
}

// The exact Levenshtein distance from one ASCII word of 1 to 64 bytes to any
// number of candidates, by the bit-parallel method of Myers in Hyyro's form
// for whole strings: one machine word holds a column of the distance table
// as vertical +1/-1 differences, so each candidate byte costs a few word
// operations instead of a row of cells.
class BitDistance {
 public:
  static constexpr std::size_t kMaxWord = 64;

  // `word` must be ASCII and 1 to kMaxWord bytes long. The byte counts are
  // taken at once; the match table, which costs more to clear, only when a
  // first distance is asked for.
  explicit BitDistance(std::string_view word) : word_(word) {
    std::memset(counts_.data(), 0, sizeof counts_);
    for (char c : word) ++counts_[static_cast<unsigned char>(c) & 31];
  }

  // False when an ASCII candidate, its capitals lowered, is certainly more
  // than `bound` edits away: one edit changes the byte counts of a text by
  // at most two, so the bytes the two do not have in common need at least
  // half their number. Counting in 32 classes of bytes only merges some
  // differences away, which keeps the bound. True for anything not ASCII.
  // Kept for its measured gain: bench_findings' suggest.label_ns and
  // suggest.miss_ns take a fifth to a third longer without it.
  bool may_be_within(std::string_view cand, std::size_t bound) const {
    std::array<std::int8_t, 32> left = counts_;
    std::size_t common = 0;
    unsigned seen = 0;
    for (char raw : cand) {
      const auto c = static_cast<unsigned char>(raw);
      seen |= c;
      std::int8_t& n =
          left[static_cast<unsigned char>(ascii_lower(static_cast<char>(c & 0x7F))) & 31];
      common += n > 0 ? 1 : 0;
      --n;
    }
    if (seen & 0x80) return true;
    return word_.size() + cand.size() - 2 * common <= 2 * bound;
  }

  // The distance to an ASCII candidate, its capitals lowered on the way;
  // nullopt when the candidate is not ASCII after all.
  std::optional<std::size_t> ascii_distance(std::string_view cand) {
    unsigned char seen = 0;
    const std::size_t d = run(cand, [&](char raw) {
      const auto c = static_cast<unsigned char>(raw);
      seen |= c;
      return peq_[static_cast<unsigned char>(ascii_lower(static_cast<char>(c & 0x7F)))];
    });
    if (seen & 0x80) return std::nullopt;
    return d;
  }

  // The distance to any text, compared byte for byte as it is.
  std::size_t distance(std::string_view text) {
    return run(text, [&](char raw) {
      const auto c = static_cast<unsigned char>(raw);
      // No byte of the word is above 0x7F.
      return c < 0x80 ? peq_[c] : std::uint64_t{0};
    });
  }

 private:
  void fill_table() {
    std::memset(peq_.data(), 0, sizeof peq_);
    for (std::size_t i = 0; i < word_.size(); ++i) {
      peq_[static_cast<unsigned char>(word_[i]) & 0x7F] |= std::uint64_t{1} << i;
    }
    table_ready_ = true;
  }

  template <class Eq>
  std::size_t run(std::string_view cand, Eq&& match_bits) {
    if (!table_ready_) fill_table();
    const std::uint64_t last = std::uint64_t{1} << (word_.size() - 1);
    std::uint64_t pv = ~std::uint64_t{0};
    std::uint64_t mv = 0;
    std::size_t score = word_.size();
    for (char raw : cand) {
      const std::uint64_t eq = match_bits(raw);
      const std::uint64_t xv = eq | mv;
      const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
      std::uint64_t ph = mv | ~(xh | pv);
      std::uint64_t mh = pv & xh;
      score += (ph & last) ? 1 : 0;
      score -= (mh & last) ? 1 : 0;
      // The top row of the table grows by one per candidate byte.
      ph = (ph << 1) | 1;
      mh <<= 1;
      pv = mh | ~(xv | ph);
      mv = ph & xv;
    }
    return score;
  }

  std::string_view word_;  // lowered
  // How many bytes of the word fall in each class (byte & 31); at most 64
  // each, and a candidate of at most 67 bytes takes them no lower than -67.
  std::array<std::int8_t, 32> counts_;
  // For each byte, the positions in the word where it stands, as bits.
  std::array<std::uint64_t, 128> peq_;
  bool table_ready_ = false;
};

// `parts` joined into one string, allocated once.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view p : parts) total += p.size();
  std::string out(total, '\0');
  char* at = out.data();
  for (std::string_view p : parts) {
    if (!p.empty()) std::memcpy(at, p.data(), p.size());
    at += p.size();
  }
  return out;
}

// The suffix ", did you mean <sigil><name>?": its size, and the suffix written
// at `out`, which has room for that size.
constexpr std::string_view kDidYouMean = ", did you mean ";
std::size_t did_you_mean_size(std::string_view name) {
  return kDidYouMean.size() + 1 + name.size() + 1;
}
void write_did_you_mean(char* out, char sigil, std::string_view name) {
  std::memcpy(out, kDidYouMean.data(), kDidYouMean.size());
  out += kDidYouMean.size();
  *out++ = sigil;
  if (!name.empty()) std::memcpy(out, name.data(), name.size());
  out[name.size()] = '?';
}

std::string did_you_mean(char sigil, std::string_view name) {
  std::string out(did_you_mean_size(name), '\0');
  write_did_you_mean(out.data(), sigil, name);
  return out;
}

// The search for any word, every candidate lowered into a buffer and
// compared by rows.
std::optional<std::string_view> closest_match_by_rows(
    std::string_view word, std::span<const std::string_view> candidates) {
  std::size_t bound = 3;
  std::optional<std::string_view> best;
  bool word_lowered = false;
  std::string lower_word, lower_cand;
  std::vector<std::size_t> prev, cur;
  for (std::string_view cand : candidates) {
    if (abs_diff(cand.size(), word.size()) > bound) continue;
    if (!word_lowered) {
      lower_word = text::to_lower(word);
      word_lowered = true;
    }
    lower_cand = text::to_lower(cand);
    if (abs_diff(lower_cand.size(), lower_word.size()) > bound) continue;
    std::size_t d = bounded_distance(lower_word, lower_cand, bound, prev, cur);
    if (d > bound) continue;
    if (d == 0) return cand;
    best = cand;
    bound = d - 1;
  }
  return best;
}

}  // namespace

std::optional<std::string_view> closest_match(std::string_view word,
                                              std::span<const std::string_view> candidates) {
  // An ASCII word of 1 to 64 bytes (nearly every name) takes the bit-parallel
  // distance, with ASCII candidates lowered on the fly; the lowering of an
  // ASCII word is one to one, so the length filter sees the same sizes.
  // Kept beside the rows for its measured gain: with the rows alone,
  // bench_findings' suggest.label_ns takes three times as long and
  // bench_validate's all.validate_us on the mixed corpus, where two queries in
  // five have findings, about 7% longer. The rows stay for the words one
  // machine word cannot hold and for those whose lowering is not one to one.
  if (word.empty() || word.size() > BitDistance::kMaxWord || !is_ascii(word)) {
    return closest_match_by_rows(word, candidates);
  }
  char lowered[BitDistance::kMaxWord];
  for (std::size_t i = 0; i < word.size(); ++i) lowered[i] = ascii_lower(word[i]);
  BitDistance bits(std::string_view(lowered, word.size()));
  std::size_t bound = 3;
  std::optional<std::string_view> best;
  std::string lower_cand;
  for (std::string_view cand : candidates) {
    if (abs_diff(cand.size(), word.size()) > bound) continue;
    if (!bits.may_be_within(cand, bound)) continue;
    std::optional<std::size_t> d = bits.ascii_distance(cand);
    if (!d) {
      lower_cand = text::to_lower(cand);
      if (abs_diff(lower_cand.size(), word.size()) > bound) continue;
      d = bits.distance(lower_cand);
    }
    if (*d > bound) continue;
    if (*d == 0) return cand;
    best = cand;
    bound = *d - 1;
  }
  return best;
}

namespace {

Suggestion make_label_suggestion(std::string_view word, std::string_view best) {
  Suggestion s;
  s.original = concat({":", word});
  s.replacement = concat({":", best});
  s.description = concat({"Replace ", s.original, " with ", s.replacement});
  return s;
}

Suggestion make_property_suggestion(std::string_view word, std::string_view best) {
  Suggestion s;
  s.original = std::string(word);
  s.replacement = std::string(best);
  s.description = concat({"Replace property '", word, "' with '", best, "'"});
  return s;
}

}  // namespace

std::string label_suffix(std::string_view word, std::span<const std::string_view> candidates) {
  auto best = closest_match(word, candidates);
  return best ? did_you_mean(':', *best) : std::string();
}

std::string property_suffix(std::string_view word, std::span<const std::string_view> candidates) {
  auto best = closest_match(word, candidates);
  return best ? did_you_mean('.', *best) : std::string();
}

std::optional<Suggestion> label_suggestion(std::string_view word,
                                           std::span<const std::string_view> candidates) {
  auto best = closest_match(ast::bare_name(word), candidates);
  if (!best) return std::nullopt;
  return make_label_suggestion(word, *best);
}

std::optional<Suggestion> property_suggestion(std::string_view word,
                                              std::span<const std::string_view> candidates) {
  auto best = closest_match(ast::bare_name(word), candidates);
  if (!best) return std::nullopt;
  return make_property_suggestion(word, *best);
}

NameFix::NameFix(char sigil, std::string_view best, Suggestion s) : suggestion(std::move(s)) {
  const std::size_t size = did_you_mean_size(best);
  if (size > kSmall) {
    large_ = did_you_mean(sigil, best);
    return;
  }
  write_did_you_mean(small_, sigil, best);
  small_size_ = size;
}

namespace {

// The fix of `word` (at `where`): the closest of `candidates`, written after
// `sigil`, with the suggestion `make` gives. A quoted name is matched by the
// text between its backticks.
NameFix closest_fix(char sigil, Suggestion (*make)(std::string_view, std::string_view),
                    std::string_view word, SourceRange where,
                    std::span<const std::string_view> candidates) {
  auto best = closest_match(ast::bare_name(word), candidates);
  if (!best) return {};
  Suggestion s = make(word, *best);
  s.range = where;
  return NameFix(sigil, *best, std::move(s));
}

}  // namespace

NameFix label_fix(std::string_view word, SourceRange where,
                  std::span<const std::string_view> candidates) {
  return closest_fix(':', make_label_suggestion, word, where, candidates);
}

NameFix property_fix(std::string_view word, SourceRange where,
                     std::span<const std::string_view> candidates) {
  return closest_fix('.', make_property_suggestion, word, where, candidates);
}

}  // namespace tovrel
