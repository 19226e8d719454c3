#pragma once
// UTF-8 and Unicode character helpers shared by the parser, the validator and
// the Python-facing renderings.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovrel::text {

// Decodes the code point starting at s[i] and advances i past it. The input is
// expected to be valid UTF-8; a malformed or truncated sequence decodes its
// first byte as itself and advances by one byte.
char32_t decode_utf8(std::string_view s, std::size_t& i) noexcept;
void append_utf8(std::string& out, char32_t c);

// Full Unicode case mappings applied character by character (a character may
// map to several, so the byte length can change). Context-dependent rules
// (final sigma, language-specific mappings) are not applied.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// Character properties from the Unicode character database.
bool is_printable(char32_t c) noexcept;
bool is_grapheme_extend(char32_t c) noexcept;

// The version of the Unicode character database the tables come from.
std::string_view unicode_version() noexcept;

}  // namespace tovrel::text
