// The parts of the matcher that no grammar's rules change: the length of a
// character, the skip of blanks and comments, a stop at a limit, the leaves.

#include "engine.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"
#include "text/skip.h"

namespace tovrel::parser::peg {

std::uint32_t char_length(const char* s, std::uint32_t i, std::uint32_t n) noexcept {
  auto b = static_cast<unsigned char>(s[i]);
  std::uint32_t len = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
  if (len == 1 || n - i < len) return 1;
  for (std::uint32_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

namespace {

using text::ascii_lower;

}  // namespace

// The skip of blanks and comments (text/skip.h), matched directly: it leaves
// no nodes and is never recorded, so nothing but the position changes.
// Every byte passed over counts as work, and so does the search for the end
// of a block comment that is never closed.
void Engine::skip_slow() {
  const auto p = static_cast<std::uint32_t>(text::skip_blanks_and_comments(s_, n_, pos_));
  work_ += p - pos_;
  // A block comment never closed stays; its search for "*/" ran to the end.
  if (text::opens_comment(s_, n_, p)) work_ += n_ - p - 2;
  pos_ = p;
}

bool Engine::stop(Stop why) {
  if (stop_ == Stop::None) {
    stop_ = why;
    stop_offset_ = pos_;
  }
  return false;
}

// Literals and classes, the leaves tried most often.
bool Engine::match_leaf(const Expr& e) {
  switch (e.op) {
    case Op::Lit: {
      if (n_ - pos_ < e.b || std::memcmp(s_ + pos_, g_.chars.data() + e.a, e.b) != 0) return false;
      pos_ += e.b;
      return true;
    }
    case Op::LitI: {
      if (n_ - pos_ < e.b) return false;
      const char* lit = g_.chars.data() + e.a;
      for (std::uint32_t k = 0; k < e.b; ++k)
        if (ascii_lower(s_[pos_ + k]) != lit[k]) return false;
      pos_ += e.b;
      return true;
    }
    case Op::Class:
      if (pos_ < n_ && g_.classes[e.a].has(static_cast<unsigned char>(s_[pos_]))) {
        ++pos_;
        return true;
      }
      return false;
    default: return false;
  }
}

}  // namespace tovrel::parser::peg
