/*
 * Fills diagnostic message templates with values, and suggests the closest known name for a
 * misspelled label or property key. closest_match scans the candidates under a shrinking
 * edit-distance bound, comparing lowered copies with bounded_distance. The suffix, suggestion and
 * fix builders each call it once and turn the winner into a ", did you mean" tail, a Suggestion
 * that replaces the word, or both.
 */
#include "diagnostics.h"

#include <algorithm>
#include <vector>

#include "text/unicode.h"

namespace tovrel {

// Each value fills the next {} in turn. With template "a {} b {}" and the single value x, the
// result is "a x b ": a hole without a value stays empty, and values beyond the last hole are
// dropped. The output is reserved once, from the template and value sizes.
std::string format_message(DiagnosticCode code, std::initializer_list<std::string_view> values) {
  std::string_view tpl = diagnostic_info(code).message_template;
  std::size_t total = tpl.size();
  for (std::string_view v : values) total += v.size();
  std::string out;
  out.reserve(total);
  const std::string_view* next = values.begin();
  // Copy the literal runs between the "{}" holes whole.
  for (std::size_t i = 0;;) {
    const std::size_t hole = tpl.find("{}", i);
    if (hole == std::string_view::npos) {
      out.append(tpl.substr(i));
      return out;
    }
    out.append(tpl.substr(i, hole - i));
    if (next != values.end()) out += *next++;
    i = hole + 2;
  }
}

namespace {

std::size_t abs_diff(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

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
    // With bound 0, lowered "persn" against "movie" returns 1 after the first row, whose smallest
    // cell is 1, without filling the rest of the table.
    if (row_min > bound) return bound + 1;
    prev.swap(cur);
  }
  return prev[m];
}

// Lower-cases into a reused buffer. ASCII text (nearly every name) maps one
// to one and is done in place; anything else takes the full mapping.
void lower_into(std::string& out, std::string_view in) {
  bool ascii = true;
  for (char c : in) {
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  }
  if (!ascii) {
    out = text::to_lower(in);
    return;
  }
  out.assign(in);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string did_you_mean(char sigil, std::string_view name) {
  std::string out;
  out.reserve(16 + name.size());
  out += ", did you mean ";
  out += sigil;
  out += name;
  out += '?';
  return out;
}

}  // namespace

std::optional<std::string_view> closest_match(std::string_view word,
                                              std::span<const std::string_view> candidates) {
  // The search starts by accepting candidates within three edits. Each better match lowers the
  // bound to one below its distance, so a later candidate must be strictly closer, and ties keep
  // the earliest. For example, word Persn over Movie, Person, Persons: Movie is too far, Person at
  // distance 1 becomes best with bound 0, and Persons is skipped by length.
  std::size_t bound = 3;
  std::optional<std::string_view> best;
  bool word_lowered = false;
  std::string lower_word, lower_cand;
  std::vector<std::size_t> prev, cur;
  for (std::string_view cand : candidates) {
    if (abs_diff(cand.size(), word.size()) > bound) continue;
    // The word is lowered only when some candidate first passes the length filter.
    if (!word_lowered) {
      lower_into(lower_word, word);
      word_lowered = true;
    }
    lower_into(lower_cand, cand);
    // Lowering text that is not ASCII may change its byte length, so the length filter runs again
    // on the lowered sizes.
    if (abs_diff(lower_cand.size(), lower_word.size()) > bound) continue;
    std::size_t d = bounded_distance(lower_word, lower_cand, bound, prev, cur);
    if (d > bound) continue;
    // Zero means equal ignoring case, and nothing can beat that, so the search stops and returns
    // the candidate's own spelling.
    if (d == 0) return cand;
    best = cand;
    bound = d - 1;
  }
  return best;
}

namespace {

// Both texts carry the colon. For example: original :Persn, replacement :Person, and description
// "Replace :Persn with :Person".
Suggestion make_label_suggestion(std::string_view word, std::string_view best) {
  Suggestion s;
  s.original.reserve(word.size() + 1);
  s.original += ':';
  s.original += word;
  s.replacement.reserve(best.size() + 1);
  s.replacement += ':';
  s.replacement += best;
  s.description = "Replace " + s.original + " with " + s.replacement;
  return s;
}

Suggestion make_property_suggestion(std::string_view word, std::string_view best) {
  Suggestion s;
  s.original = std::string(word);
  s.replacement = std::string(best);
  s.description = "Replace property '" + s.original + "' with '" + s.replacement + "'";
  return s;
}

}  // namespace

// Empty when no candidate is close enough; otherwise a message tail such as ", did you mean
// :Person?".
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
  auto best = closest_match(word, candidates);
  if (!best) return std::nullopt;
  return make_label_suggestion(word, *best);
}

std::optional<Suggestion> property_suggestion(std::string_view word,
                                              std::span<const std::string_view> candidates) {
  auto best = closest_match(word, candidates);
  if (!best) return std::nullopt;
  return make_property_suggestion(word, *best);
}

// One search serves both the message tail and the structured suggestion; with no match the result
// is a default NameFix.
NameFix label_fix(std::string_view word, std::span<const std::string_view> candidates) {
  auto best = closest_match(word, candidates);
  if (!best) return {};
  return {did_you_mean(':', *best), make_label_suggestion(word, *best)};
}

NameFix property_fix(std::string_view word, std::span<const std::string_view> candidates) {
  auto best = closest_match(word, candidates);
  if (!best) return {};
  return {did_you_mean('.', *best), make_property_suggestion(word, *best)};
}

}  // namespace tovrel
