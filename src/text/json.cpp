// The JSON pull reader: tokens, positioned messages and number forms.
#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "ascii.h"
#include "escape.h"
#include "skip.h"
#include "unicode.h"

namespace tovrel::text {

namespace {

// Returns -1 for a byte that is not a hex digit, which decode_hex_escape reports as an invalid
// escape.
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shortest round-trip digits of a finite double, laid out with a decimal
// point or an exponent the way "1.0", "0.001", "1e20" and "1.5e-7" are.
std::string format_double(double v) {
  // Non-finite values get fixed spellings before to_chars is used.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Scientific form without a precision gives the shortest round-trip digits, for example
  // "1.5e-07", which are then re-laid out below.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;
  // The '+' of a positive exponent is skipped because std::from_chars does not accept a leading
  // plus sign.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp10);
  // A zero value has the single digit "0" and would otherwise fall into a branch that prints "0".
  if (digits == "0") return out + "0.0";
  int length = static_cast<int>(digits.size());
  // For 0.001, sci is "1e-03": digits "1", exp10 -3, k -3, kk -2, giving "0." + "00" + "1". For
  // 1.5e-7, kk is -6 and the exponent form "1.5e-7" is used. For 1e20, kk is 21 (above 16), giving
  // "1e20".
  int k = exp10 - (length - 1);  // value = digits * 10^k
  int kk = length + k;           // position of the decimal point
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors

bool JsonReader::error_at(std::string_view msg, std::size_t pos) {
  // Only the first error is kept, so the position and message that reach the caller are those of
  // the earliest failure.
  if (!has_error_) {
    has_error_ = true;
    positioned_ = true;
    error_pos_ = pos;
    error_msg_.assign(msg);
  }
  // Always returns false, so callers can write `return error(...)` to fail and record the error in
  // one step.
  return false;
}

bool JsonReader::error(std::string_view msg) { return error_at(msg, i_); }

bool JsonReader::peek_error(std::string_view msg) {
  // Reports one byte past the current position, so the column shown points just after the peeked
  // byte. At the end of the text, it is clamped to the text's size.
  return error_at(msg, i_ < s_.size() ? i_ + 1 : s_.size());
}

// A shape error has no position of its own until fix_position gives it one.
bool JsonReader::shape_error(std::string msg) {
  if (!has_error_) {
    has_error_ = true;
    positioned_ = false;
    error_msg_ = std::move(msg);
  }
  return false;
}

// Takes the current position, that is, after whatever value invalid_type consumed, as the place of
// an unpositioned error.
void JsonReader::fix_position() noexcept {
  if (has_error_ && !positioned_) {
    positioned_ = true;
    error_pos_ = i_;
  }
}

std::string JsonReader::message() const {
  std::size_t pos = positioned_ ? error_pos_ : i_;
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < pos; ++k) {
    if (s_[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return error_msg_ + " at line " + std::to_string(line) + " column " +
         std::to_string(pos - line_start);
}

// ---------------------------------------------------------------------------
// Tokens

int JsonReader::parse_whitespace() noexcept {
  // JSON's whitespace is the query text's blanks (and no comments).
  i_ = skip_blanks(s_.data(), s_.size(), i_);
  // Returns the next byte, or a negative value at the end, which callers treat as EOF.
  return peek();
}

bool JsonReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    // The first letter of null, true or false has already been eaten. i_ advances before the
    // comparison, so a mismatch is reported just after the bad byte.
    if (i_ >= s_.size()) return error("EOF while parsing a value");
    char c = s_[i_++];
    if (c != expected) return error("expected ident");
  }
  return true;
}

bool JsonReader::decode_hex_escape(unsigned& out) {
  // With fewer than four bytes left, the position moves to the end so that the EOF is reported
  // there.
  if (s_.size() - i_ < 4) {
    i_ = s_.size();
    return error("EOF while parsing a string");
  }
  // A bad digit is reported just after itself, wherever it stands.
  unsigned v = 0;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(s_[i_++]);
    if (h < 0) return error("invalid escape");
    v = (v << 4) | static_cast<unsigned>(h);
  }
  out = v;
  return true;
}

bool JsonReader::parse_unicode_escape(std::string& out) {
  unsigned n;
  if (!decode_hex_escape(n)) return false;
  // A code unit in DC00 to DFFF cannot start a character, so it is rejected.
  if (n >= 0xDC00 && n <= 0xDFFF) return error("lone leading surrogate in hex escape");
  // Code units outside the surrogate ranges are complete characters and are written as UTF-8
  // directly.
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(out, static_cast<char32_t>(n));
    return true;
  }
  // A leading surrogate: a trailing one must follow as \uXXXX.
  for (char expected : {'\\', 'u'}) {
    if (i_ >= s_.size()) return error("EOF while parsing a string");
    if (s_[i_++] != expected) return error("unexpected end of hex escape");
  }
  unsigned n2;
  if (!decode_hex_escape(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error("lone leading surrogate in hex escape");
  // Combines the pair into one code point. For example, D83D DE00 gives ((0x3D << 10) | 0x200) +
  // 0x10000 = 0x1F600.
  append_utf8(out, static_cast<char32_t>((((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000));
  return true;
}

bool JsonReader::parse_escape(std::string& out) {
  if (i_ >= s_.size()) return error("EOF while parsing a string");
  char c = s_[i_++];
  switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': return parse_unicode_escape(out);
    default: return error("invalid escape");
  }
}

bool JsonReader::parse_string(std::string& out) {
  // Bytes between escapes are appended in one run once the scan stops at a quote, backslash or
  // control byte.
  std::size_t run = i_;
  while (true) {
    while (i_ < s_.size()) {
      auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++i_;
    }
    if (i_ >= s_.size()) return error("EOF while parsing a string");
    char b = s_[i_];
    out.append(s_.data() + run, i_ - run);
    ++i_;
    if (b == '"') return true;
    // Raw bytes below 0x20 are not allowed inside a JSON string.
    if (b != '\\') return error("control character (\\u0000-\\u001F) found while parsing a string");
    if (!parse_escape(out)) return false;
    run = i_;
  }
}

// Checks an escape's form without producing any output.
bool JsonReader::ignore_escape() {
  if (i_ >= s_.size()) return error("EOF while parsing a string");
  char c = s_[i_++];
  switch (c) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': return true;
    case 'u': {
      // Surrogate pairing is not checked when skipping, only the four hex digits.
      unsigned ignored;  // any code unit is fine in a skipped string
      return decode_hex_escape(ignored);
    }
    default: return error("invalid escape");
  }
}

// Uses the same scan as parse_string, but keeps no text.
bool JsonReader::ignore_str() {
  while (true) {
    while (i_ < s_.size()) {
      auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++i_;
    }
    if (i_ >= s_.size()) return error("EOF while parsing a string");
    char b = s_[i_++];
    if (b == '"') return true;
    if (b != '\\') return error("control character (\\u0000-\\u001F) found while parsing a string");
    if (!ignore_escape()) return false;
  }
}

// Skips a number that starts at the current position (a '-' already eaten
// when negative).
bool JsonReader::ignore_number() {
  // At the end of the text, c becomes 0 and fails as an invalid number.
  int c = i_ < s_.size() ? static_cast<unsigned char>(s_[i_++]) : 0;
  if (c == '0') {
    // A leading zero followed by another digit, as in "01", is rejected.
    if (is_digit(peek())) return peek_error("invalid number");
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) ++i_;
  } else {
    return error("invalid number");
  }
  if (peek() == '.') {
    ++i_;
    bool digit = false;
    while (is_digit(peek())) {
      ++i_;
      digit = true;
    }
    if (!digit) return peek_error("invalid number");
  }
  if (peek() == 'e' || peek() == 'E') {
    ++i_;
    if (peek() == '+' || peek() == '-') ++i_;
    // An exponent needs at least one digit after its optional sign.
    int d = i_ < s_.size() ? static_cast<unsigned char>(s_[i_++]) : 0;
    if (!is_digit(d)) return error("invalid number");
    while (is_digit(peek())) ++i_;
  }
  return true;
}

// Parses a number (a '-' already eaten when !positive) and describes it as
// "integer `{}`" or "floating point `{}`".
bool JsonReader::parse_number_text(bool positive, std::string& shown) {
  // start includes an eaten '-' so that from_chars below sees the sign.
  std::size_t start = positive ? i_ : i_ - 1;
  if (i_ >= s_.size()) return error("EOF while parsing a value");
  char first = s_[i_++];
  std::uint64_t significand = 0;
  bool overflowed = false;  // too many digits for an integer: the value is a float
  bool nonzero = false;     // a nonzero digit in the significand
  if (first == '0') {
    if (is_digit(peek())) return peek_error("invalid number");
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    nonzero = true;
    while (is_digit(peek())) {
      auto digit = static_cast<std::uint64_t>(s_[i_] - '0');
      // The check keeps significand * 10 + digit within uint64. 18446744073709551615 still fits;
      // one more digit sets overflowed, and the number is shown as a float.
      if (!overflowed && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        overflowed = true;
      if (!overflowed) significand = significand * 10 + digit;
      ++i_;
    }
  } else {
    return error("invalid number");
  }
  bool is_float = overflowed;
  if (peek() == '.') {
    is_float = true;
    ++i_;
    bool digit = false;
    while (is_digit(peek())) {
      // nonzero records whether the value can be nonzero, which decides how a huge exponent is
      // treated.
      nonzero |= s_[i_] != '0';
      ++i_;
      digit = true;
    }
    if (!digit)
      return i_ < s_.size() ? peek_error("invalid number")
                            : peek_error("EOF while parsing a value");
  }
  std::int64_t exponent = 0;
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    ++i_;
    bool positive_exp = true;
    if (peek() == '+' || peek() == '-') positive_exp = s_[i_++] == '+';
    if (i_ >= s_.size()) return error("EOF while parsing a value");
    char d = s_[i_++];
    if (!is_digit(d)) return error("invalid number");
    std::int32_t exp = d - '0';
    bool exp_overflow = false;
    while (is_digit(peek())) {
      ++i_;
      std::int32_t digit = s_[i_ - 1] - '0';
      if (!exp_overflow && exp > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
        // An exponent beyond int32 is out of range for a nonzero value with a positive exponent.
        // Any other case is a zero, and the remaining digits are skipped.
        if (nonzero && positive_exp) return error("number out of range");
        exp_overflow = true;  // the value is zero: skip the remaining digits
      }
      if (!exp_overflow) exp = exp * 10 + digit;
    }
    if (exp_overflow) {
      shown = positive ? "floating point `0.0`" : "floating point `-0.0`";
      return true;
    }
    exponent = positive_exp ? exp : -exp;
  }
  if (!is_float) {
    if (positive) {
      shown = "integer `" + std::to_string(significand) + "`";
    } else if (significand == 0) {
      shown = "floating point `-0.0`";
    } else if (significand <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      shown = "integer `-" + std::to_string(significand) + "`";
    } else {
      shown = "floating point `" + format_double(-static_cast<double>(significand)) + "`";
    }
    return true;
  }
  // The whole float text, sign included, is handed to from_chars.
  std::string_view text = s_.substr(start, i_ - start);
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range is split by magnitude: leading zeros are skipped and integer digits counted. For
  // "1e400", 400 + 1 > 0 gives an error; for "1e-400", 1 - 400 <= 0 gives a zero.
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: the decimal magnitude tells which.
    std::int64_t int_digits = 0;
    std::size_t k = positive ? 0 : 1;
    while (k < text.size() && text[k] == '0') ++k;
    while (k < text.size() && is_digit(text[k])) ++k, ++int_digits;
    if (nonzero && exponent + int_digits > 0) return error("number out of range");
    // An underflow becomes a zero that keeps the number's sign.
    value = positive ? 0.0 : -0.0;
  } else if (std::isinf(value)) {
    // An infinite result from from_chars is also reported as out of range.
    return error("number out of range");
  }
  shown = "floating point `" + format_double(value) + "`";
  return true;
}

// Consumes a scalar value so the message can describe it, for example "invalid type: string \"x\",
// expected ...". A '[' or '{' is described without being read.
bool JsonReader::invalid_type(std::string_view expected) {
  std::string unexpected;
  switch (peek()) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      unexpected = "null";
      break;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      unexpected = "boolean `true`";
      break;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      unexpected = "boolean `false`";
      break;
    case '-':
      eat();
      if (!parse_number_text(false, unexpected)) return false;
      break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      if (!parse_number_text(true, unexpected)) return false;
      break;
    case '"': {
      eat();
      std::string s;
      if (!parse_string(s)) return false;
      unexpected = "string ";
      append_debug_quoted(unexpected, s);
      break;
    }
    case '[': unexpected = "sequence"; break;
    case '{': unexpected = "map"; break;
    default: return peek_error("expected value");
  }
  std::string msg = "invalid type: ";
  msg += unexpected;
  msg += ", expected ";
  msg += expected;
  shape_error(std::move(msg));
  // The error is positioned where the consumed value ends, or at the unread bracket.
  fix_position();
  return false;
}

// ---------------------------------------------------------------------------
// Skipping: an explicit stack of the open brackets instead of recursion.

bool JsonReader::ignore_value() {
  // Holds one byte per open bracket in place of recursion. done restores depth_ on every exit,
  // including errors midway through nested values.
  std::string open;  // '[' or '{' per open level
  int base_depth = depth_;
  auto done = [&](bool ok) {
    depth_ = base_depth;
    return ok;
  };
  while (true) {
    int c = parse_whitespace();
    bool opened = false;
    switch (c) {
      case -1: return done(peek_error("EOF while parsing a value"));
      case 'n':
        eat();
        if (!parse_ident("ull")) return done(false);
        break;
      case 't':
        eat();
        if (!parse_ident("rue")) return done(false);
        break;
      case 'f':
        eat();
        if (!parse_ident("alse")) return done(false);
        break;
      case '-':
        eat();
        if (!ignore_number()) return done(false);
        break;
      case '"':
        eat();
        if (!ignore_str()) return done(false);
        break;
      case '[':
      case '{':
        if (!enter()) return done(false);
        open += static_cast<char>(c);
        opened = true;
        break;
      default:
        if (is_digit(c)) {
          if (!ignore_number()) return done(false);
          break;
        }
        return done(peek_error("expected value"));
    }
    // After a scalar or an opening bracket: close what ends here, then find
    // the start of the next value.
    bool accept_comma = !opened;
    if (open.empty()) return done(true);
    while (true) {
      char frame = open.back();
      int d = parse_whitespace();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      // A close must match the innermost open bracket; closing one level lets a comma or another
      // close follow.
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        open.pop_back();
        leave();
        if (open.empty()) return done(true);
        accept_comma = true;
        continue;
      }
      if (d < 0)
        return done(
            peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
      if (accept_comma)
        return done(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
      // A fresh array or object: the outer loop reads its first value.
      break;  // the first element of a fresh array or object
    }
    // Inside an object, each value is preceded by a string key and a colon, which are checked here
    // before the value is read.
    if (open.back() == '{') {
      int d = parse_whitespace();
      if (d == '"') {
        eat();
      } else if (d < 0) {
        return done(peek_error("EOF while parsing an object"));
      } else {
        return done(peek_error("key must be a string"));
      }
      if (!ignore_str()) return done(false);
      d = parse_whitespace();
      if (d == ':') {
        eat();
      } else if (d < 0) {
        return done(peek_error("EOF while parsing an object"));
      } else {
        return done(peek_error("expected `:`"));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Arrays and objects

bool JsonReader::enter() noexcept {
  // Refuses to open a level at kMaxDepth. Otherwise it counts the level and eats the bracket.
  if (depth_ + 1 >= kMaxDepth) return peek_error("recursion limit exceeded");
  ++depth_;
  eat();
  return true;
}

// Returns kClosed without eating the close, so end_seq or end_map can consume it. It returns
// kFailed after an error, or otherwise the first byte of the next item. `first` tells whether a
// comma is required.
int JsonReader::next_item(bool& first, char close, std::string_view separator_error,
                          std::string_view eof_error) {
  int c = parse_whitespace();
  if (c == close) return kClosed;
  if (c == ',' && !first) {
    eat();
    c = parse_whitespace();
  } else if (c >= 0) {
    if (!first) return peek_error(separator_error), kFailed;
    first = false;
  } else {
    return peek_error(eof_error), kFailed;
  }
  // "[1,]" fails here: a comma must be followed by an item.
  if (c == close) return peek_error("trailing comma"), kFailed;
  if (c < 0) return peek_error("EOF while parsing a value"), kFailed;
  return c;
}

int JsonReader::next_element(bool& first) {
  const int c = next_item(first, ']', "expected `,` or `]`", "EOF while parsing a list");
  // Maps the result to 0 for closed, -1 for failed and 1 for an element that is ready to read.
  return c == kClosed ? 0 : c == kFailed ? -1 : 1;
}

int JsonReader::next_key(bool& first) {
  const int c = next_item(first, '}', "expected `,` or `}`", "EOF while parsing an object");
  if (c == kClosed) return 0;
  if (c == kFailed) return -1;
  // The key's opening quote is eaten, so the caller reads the key body with parse_string.
  if (c != '"') return peek_error("key must be a string"), -1;
  eat();
  return 1;
}

bool JsonReader::parse_colon() {
  int c = parse_whitespace();
  if (c == ':') {
    eat();
    return true;
  }
  return peek_error(c >= 0 ? "expected `:`" : "EOF while parsing an object");
}

bool JsonReader::end_seq(bool ok) {
  int c = parse_whitespace();
  if (c == ']') {
    eat();
    return ok;
  }
  // With a pending error the close is still eaten when present, but the earlier error is returned
  // unchanged.
  if (!ok) return false;  // keep the pending error
  if (c == ',') {
    eat();
    // A comma followed by ']' is a trailing comma; a comma followed by anything else counts as
    // trailing characters.
    return peek_error(parse_whitespace() == ']' ? "trailing comma" : "trailing characters");
  }
  return peek_error(c >= 0 ? "trailing characters" : "EOF while parsing a list");
}

// Like end_seq, but a comma before the close is a trailing comma whatever
// follows it (the messages the schema reader has always given).
bool JsonReader::end_map(bool ok) {
  int c = parse_whitespace();
  if (c == '}') {
    eat();
    return ok;
  }
  if (!ok) return false;
  // Unlike end_seq, a comma here is called a trailing comma without looking at what follows.
  if (c == ',') return peek_error("trailing comma");
  return peek_error(c >= 0 ? "trailing characters" : "EOF while parsing an object");
}

bool JsonReader::end() {
  // Only blanks may follow the top-level value.
  if (parse_whitespace() >= 0) return peek_error("trailing characters");
  return true;
}

}  // namespace tovrel::text
