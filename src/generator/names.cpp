#include "generator/names.h"

#include <array>

#include "parser/reserved_words.h"

namespace tovrel::generator {

namespace {

// The grammar takes the first reserved word that starts the name (ignoring
// case) and reserves the name only when that word is all of it, so ORDER, ASC,
// ASCENDING, DESCENDING and ENDS are free names (OR, AS, DESC and END come
// first and are too short).
constexpr auto& kReserved = parser::kReservedWords;

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool starts_with_word(std::string_view name, std::string_view word) {
  if (name.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upper(name[i]) != word[i]) return false;
  }
  return true;
}

bool is_reserved(std::string_view name) {
  for (std::string_view w : kReserved) {
    // Every character of `name` is a word character, so the boundary test
    // after the word holds exactly when the word is the whole name.
    if (starts_with_word(name, w)) return name.size() == w.size();
  }
  return false;
}

}  // namespace

bool is_plain_name(std::string_view name) {
  if (name.empty() || !(is_alpha(name[0]) || name[0] == '_')) return false;
  for (char c : name) {
    if (!(is_alpha(c) || is_digit(c) || c == '_')) return false;
  }
  return !is_reserved(name);
}

void append_name(std::string& out, std::string_view name) {
  if (is_plain_name(name) || name.find('`') != std::string_view::npos) {
    out += name;
    return;
  }
  out += '`';
  out += name;
  out += '`';
}

std::string written_name(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  append_name(out, name);
  return out;
}

}  // namespace tovrel::generator
