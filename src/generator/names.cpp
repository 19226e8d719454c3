// How schema names are written into queries: bare, or between backquotes.
#include "names.h"

namespace tovrel::generator {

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
