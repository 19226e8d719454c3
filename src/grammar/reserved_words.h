#pragma once
// Which names the words of the grammar's keyword rule reserve. A bare name
// may not be a reserved name; is_plain_name() says which names may stand bare.

#include <array>
#include <cstddef>
#include <string_view>

#include "lexicon.h"
#include "text/ascii.h"

namespace tovrel::parser {

// The keyword rule's words (lexicon.h).
inline constexpr const auto& kReservedWords = kKeywords;

// True when `text` begins with `upper_word` (upper case), letters compared
// without regard to case.
constexpr bool begins_with_word(std::string_view text, std::string_view upper_word) {
  return text::ascii_upper_starts_with(text, upper_word);
}

// The grammar takes the first reserved word that starts a name and reserves
// the name only when that word is all of it. So a word that begins with an
// earlier one (ASC after AS, ORDER after OR) reserves no name at all...
constexpr bool reserves_names(std::size_t i) {
  for (std::size_t j = 0; j < i; ++j)
    if (begins_with_word(kReservedWords[i], kReservedWords[j])) return false;
  return true;
}

// ... and a name made of word characters is reserved exactly when it equals
// one of the others, ignoring case.
constexpr bool is_reserved_name(std::string_view name) {
  for (std::size_t i = 0; i < kReservedWords.size(); ++i)
    if (name.size() == kReservedWords[i].size() && begins_with_word(name, kReservedWords[i]) &&
        reserves_names(i))
      return true;
  return false;
}

// True when `name` can stand as a bare name in a query: letters, digits and
// underscores, not starting with a digit, and not a reserved name. Any other
// name must be written between backticks.
constexpr bool is_plain_name(std::string_view name) {
  if (name.empty() || text::is_digit(name[0])) return false;
  for (char c : name) {
    if (!text::is_word_byte(c)) return false;
  }
  return !is_reserved_name(name);
}

}  // namespace tovrel::parser
