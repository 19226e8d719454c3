// Debug-quoted and JSON-escaped renderings of texts.
#include "escape.h"

#include "unicode.h"

namespace tovrel::text {

namespace {
constexpr char kHex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, char32_t c) {
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  out += '}';
}
}  // namespace

void append_debug_quoted(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // Printable ASCII is handled byte by byte without decoding, and only the quote and the
    // backslash take a backslash.
    if (b >= 0x20 && b < 0x7F) {  // printable ASCII
      if (b == '"' || b == '\\') out += '\\';
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t start = i;
    // decode_utf8 moves i past the bytes it consumed, so i - start below is the length of the
    // sequence.
    char32_t c = decode_utf8(s, i);
    switch (c) {
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      default:
        if (is_grapheme_extend(c) || !is_printable(c)) {
          append_unicode_escape(out, c);
        } else if (i - start > 1) {
          // A multi-byte sequence is copied exactly as written. Only a single byte outside
          // printable ASCII goes through append_utf8.
          out.append(s.substr(start, i - start));
        } else {
          append_utf8(out, c);  // a stray byte: write the code point it decoded to
        }
    }
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  // Bytes that need no escape are copied in bulk runs. For a"b, "a" is appended at the quote, run
  // moves to 2, and "b" is appended after the loop.
  std::size_t run = 0;  // start of the pending run of bytes copied as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

}  // namespace tovrel::text
