#pragma once
// Names written between backticks. A query may quote any name, and the quoted
// name is the text between the backticks: `Person` is the label Person and
// `p` the variable p. The syntax tree keeps the backticks, so every
// comparison of names goes through bare_name().

#include <string_view>

namespace tovrel::ast {

// `written` without the backticks that quote it. A quoted name cannot hold a
// backtick, so a name that begins and ends with one is quoted exactly then.
constexpr std::string_view bare_name(std::string_view written) noexcept {
  if (written.size() >= 2 && written.front() == '`' && written.back() == '`') {
    return written.substr(1, written.size() - 2);
  }
  return written;
}

}  // namespace tovrel::ast
