// Keyword tests on a rule node's text (keywords leave no node of their
// own): case-insensitive matching after blanks and comments.

#include "builder.h"
#include "text/ascii.h"
#include "text/skip.h"

namespace tovrel::builder {

namespace {

using text::ascii_upper;

}  // namespace

// Returns the text's size when pos is at or past the end, so the skipping helper is only ever
// started inside the text.
std::size_t skip_blank(std::string_view text, std::size_t pos) noexcept {
  if (pos >= text.size()) return text.size();
  return text::skip_blanks_and_comments(text, pos);
}

// Matches word case-insensitively after blanks and comments from pos; it does not look at what
// follows, so "DESC" also matches at the start of "DESCENDING".
bool keyword_at(std::string_view text, std::size_t pos, std::string_view word) noexcept {
  if (pos > text.size()) return false;
  pos = skip_blank(text, pos);
  // skip_blank never returns more than the text's size, so this subtraction cannot wrap.
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_upper(text[pos + i]) != ascii_upper(word[i])) return false;
  }
  return true;
}

bool whole_keyword_at(std::string_view text, std::size_t pos, std::string_view word) noexcept {
  if (!keyword_at(text, pos, word)) return false;
  // The skip is redone from the original pos to find where the word ends; at the end of the text
  // the word counts as whole, otherwise the next byte must not be a word byte.
  const std::size_t end = skip_blank(text, pos) + word.size();
  if (end >= text.size()) return true;
  const char c = text[end];
  return !text::is_word_byte(c);
}

bool keyword_follows(Node node, std::uint32_t from, std::string_view word) noexcept {
  // Starting before the node is clamped to its start, and the source is cut at the node's end, so
  // the keyword must lie wholly inside the node.
  if (from < node.start()) from = node.start();
  const std::string_view upto = node.source().substr(0, node.end());
  return keyword_at(upto, from, word);
}

bool keyword_after_lead(Node node, std::string_view lead, std::string_view word) noexcept {
  // Summed in 64 bits so that a large start plus the lead cannot wrap; a lead longer than the node
  // gives false.
  const std::uint64_t from = std::uint64_t{node.start()} + lead.size();
  if (from > node.end()) return false;
  return keyword_follows(node, static_cast<std::uint32_t>(from), word);
}

bool whole_keyword_after_lead(Node node, std::string_view lead, std::string_view word) noexcept {
  const std::uint64_t from = std::uint64_t{node.start()} + lead.size();
  if (from > node.end()) return false;
  // Because the text is cut at the node's end, a word byte just past the node is not seen and the
  // keyword counts as whole.
  return whole_keyword_at(node.source().substr(0, node.end()), static_cast<std::size_t>(from),
                          word);
}

bool keyword_after_child(Node node, Node child, std::string_view word) noexcept {
  return keyword_follows(node, child.end(), word);
}

// Unlike keyword_at, blanks and comments are not skipped, so the word must sit at the node's very
// first byte.
bool begins_with_keyword(Node node, std::string_view word) noexcept {
  const std::string_view text = node.text();
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii_upper(text[i]) != ascii_upper(word[i])) return false;
  }
  return true;
}

// The message is the prefix followed directly by the rule's name.
CypherError rule_error(std::string_view prefix, parser::Rule rule) {
  std::string m(prefix);
  m += parser::rule_name(rule);
  return CypherError::parse(std::move(m));
}

}  // namespace tovrel::builder
