#pragma once
// A pull reader for JSON texts with positioned error messages, used by the
// typed readers (the schema's JSON form). The caller drives it the way a
// typed deserializer walks its target: peek the next token, open an array or
// object, step through elements or members, close it; the reader supplies the
// exact error texts and their positions ("... at line {} column {}").
//
// Positions: a syntax error is reported just after the offending byte (at the
// end of the text for the EOF messages). Errors about the shape of a value
// (wrong type, wrong length, missing or duplicate member) are raised by the
// caller without a position with shape_error() and placed by fix_position()
// once the enclosing array or object has been closed.
//
// Errors: every step returns false (or -1) on failure, and so do the typed
// reader's own steps; the reader keeps the one error, pending, rather than
// each step returning a Result. A shape
// error is raised before its position is known and is placed only when the
// enclosing value closes, and the closing steps must go on reading after a
// failure to find that place; so the error lives in the reader until the
// typed reader turns it into a Result once, at its entry (schema_from_json).

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrel::text {

class JsonReader {
 public:
  // Nesting bound for arrays and objects, skipped values included.
  static constexpr int kMaxDepth = 128;

  explicit JsonReader(std::string_view text) noexcept : s_(text) {}

  // --- tokens
  // Skips whitespace and returns the next byte, or -1 at the end.
  int parse_whitespace() noexcept;
  int peek() const noexcept { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
  void eat() noexcept { ++i_; }
  std::size_t index() const noexcept { return i_; }

  // Parses a string whose opening quote has been eaten, decoding escapes.
  bool parse_string(std::string& out);
  // Skips one well-formed value of any kind, without recursion.
  bool ignore_value();
  // Reports the value at the current position as being of the wrong type
  // ("invalid type: {}, expected {}"), consuming a scalar. Always false.
  bool invalid_type(std::string_view expected);

  // --- arrays and objects
  // Enters an array or object at the current '[' or '{' (eats it); false
  // with "recursion limit exceeded" when the nesting bound is reached.
  bool enter() noexcept;
  void leave() noexcept { --depth_; }
  // Steps to the next array element: 1 there is one (not consumed), 0 the
  // array ends (the ']' is not consumed), -1 error. `first` starts true.
  int next_element(bool& first);
  // Steps to the next object member name: 1 at its opening quote (eaten),
  // 0 the object ends (the '}' is not consumed), -1 error.
  int next_key(bool& first);
  // Consumes the ':' between a member name and its value.
  bool parse_colon();
  // Close an array / object after its elements. When `ok` is false the close
  // still consumes what it can (for the position of the pending error) but
  // the pending error is kept.
  bool end_seq(bool ok);
  bool end_map(bool ok);
  // After the whole value: only whitespace may follow.
  bool end();

  // --- errors
  bool failed() const noexcept { return has_error_; }
  // The message of the error, with " at line {} column {}".
  std::string message() const;
  // An error without a position yet.
  bool shape_error(std::string msg);
  // Gives a pending unpositioned error the current position.
  void fix_position() noexcept;
  // A syntax error at the current position / just after the next byte.
  bool error(std::string_view msg);
  bool peek_error(std::string_view msg);

 private:
  // The step both next_element and next_key begin with: the separator before
  // an item, or the close. Returns the first byte of the item (not consumed),
  // kClosed, or kFailed with the error set.
  static constexpr int kClosed = -2, kFailed = -1;
  int next_item(bool& first, char close, std::string_view separator_error,
                std::string_view eof_error);
  bool error_at(std::string_view msg, std::size_t pos);
  bool parse_escape(std::string& out);
  bool parse_unicode_escape(std::string& out);
  bool decode_hex_escape(unsigned& out);
  bool ignore_str();
  bool ignore_escape();
  bool ignore_number();
  bool parse_ident(std::string_view rest);
  bool parse_number_text(bool positive, std::string& shown);

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;
  bool has_error_ = false;
  bool positioned_ = false;
  std::size_t error_pos_ = 0;
  std::string error_msg_;
};

}  // namespace tovrel::text
