#include "generator/names.h"

#include "parser/reserved_words.h"

namespace tovrel::generator {

namespace {

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_plain_name(std::string_view name) {
  if (name.empty() || !(is_alpha(name[0]) || name[0] == '_')) return false;
  for (char c : name) {
    if (!(is_alpha(c) || is_digit(c) || c == '_')) return false;
  }
  return !parser::is_reserved_name(name);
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
