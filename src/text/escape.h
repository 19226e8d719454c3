#pragma once
// Escaped renderings of texts shared by every repr and by the JSON forms.

#include <string>
#include <string_view>

namespace tovrel::text {

// Appends `s` in double quotes with debug escapes: \\ \" \t \r \n and \0 for
// those characters, \u{hex} (lowercase, no leading zeros) for every other
// character that is not printable or that extends a grapheme; everything
// else (the apostrophe, printable non-ASCII letters) as it is.
void append_debug_quoted(std::string& out, std::string_view s);

// Appends "[" + the items as append_debug_quoted, joined by ", ", + "]".
// `items` is any range of things convertible to std::string_view.
template <class Range>
void append_debug_list(std::string& out, const Range& items) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    append_debug_quoted(out, std::string_view(item));
  }
  out += ']';
}

// Appends `s` as a JSON string literal in compact form: \" and \\, \b \t \n
// \f \r for those control characters, \u00XX (lowercase hex) for the other
// characters below 0x20; everything else (DEL, non-ASCII) as raw UTF-8.
void append_json_string(std::string& out, std::string_view s);

}  // namespace tovrel::text
