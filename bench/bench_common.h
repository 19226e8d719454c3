#pragma once
// Pieces shared by the native benchmarks: timing loops and corpus loading.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/corpus_reader.h"

namespace tovrel::bench {

// CPU time of this thread: on a busy machine wall-clock time would also count
// the time the thread waits for a core.
inline double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Figures {
  double us_per_query;
  double mb_per_s;
};

// Runs `run_one` over every query once to warm up, then in whole rounds until
// `seconds` of this thread's CPU time are spent.
template <class F>
Figures measure(const std::vector<std::string>& queries, double seconds, F&& run_one) {
  std::size_t bytes_per_round = 0;
  for (const auto& q : queries) bytes_per_round += q.size();
  for (const auto& q : queries) run_one(q);
  std::size_t rounds = 0;
  const double start = cpu_seconds();
  double elapsed = 0;
  do {
    for (const auto& q : queries) run_one(q);
    ++rounds;
    elapsed = cpu_seconds() - start;
  } while (elapsed < seconds);
  const double n = double(rounds) * double(queries.size());
  return {elapsed * 1e6 / n, double(bytes_per_round) * double(rounds) / elapsed / 1e6};
}

// What `measure` reports for a list of items that are not strings: `text_of`
// gives the text an item stands for (its bytes count towards MB/s).
template <class T, class Text, class F>
Figures measure_items(const std::vector<T>& items, double seconds, Text&& text_of, F&& run_one) {
  std::size_t bytes_per_round = 0;
  for (const auto& it : items) bytes_per_round += std::string_view(text_of(it)).size();
  for (const auto& it : items) run_one(it);
  std::size_t rounds = 0;
  const double start = cpu_seconds();
  double elapsed = 0;
  do {
    for (const auto& it : items) run_one(it);
    ++rounds;
    elapsed = cpu_seconds() - start;
  } while (elapsed < seconds);
  const double n = double(rounds) * double(items.size());
  return {elapsed * 1e6 / n, double(bytes_per_round) * double(rounds) / elapsed / 1e6};
}

// The number of tokens in `text`, counted the way a lexer would see them and
// nothing more: words (letters, digits, '_' and every non-ASCII byte),
// backticked names, numbers, quoted strings with their escapes, and
// punctuation (the two-character operators as one token), skipping blanks
// and comments. It builds nothing and checks nothing: a floor under what any
// reader of the text must spend.
inline std::size_t count_tokens(std::string_view text) {
  auto word = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
  };
  std::size_t tokens = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    const char next = i + 1 < n ? text[i + 1] : '\0';
    if (c == '/' && next == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && next == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      continue;
    }
    ++tokens;
    if (c == '\'' || c == '"' || c == '`') {
      ++i;
      while (i < n && static_cast<unsigned char>(text[i]) != c)
        i += text[i] == '\\' && c != '`' ? 2 : 1;
      ++i;
    } else if (c >= '0' && c <= '9') {
      // Digits, a fraction and an exponent, or a hexadecimal or octal form.
      while (i < n && (word(static_cast<unsigned char>(text[i])) ||
                       (text[i] == '.' && i + 1 < n && text[i + 1] >= '0' && text[i + 1] <= '9')))
        ++i;
    } else if (word(c)) {
      while (i < n && word(static_cast<unsigned char>(text[i]))) ++i;
    } else {
      static constexpr std::string_view kPairs[] = {"<=", ">=", "<>", "=~", "->",
                                                    "<-", "..", "+=", "!="};
      bool pair = false;
      for (std::string_view p : kPairs) pair = pair || (p[0] == char(c) && p[1] == next);
      i += pair ? 2 : 1;
    }
  }
  return tokens;
}

// A corpus file by path (absolute, or relative to tests/corpus/), in the
// format of the test corpora.
inline std::vector<std::string> read_corpus(const std::string& path) {
  return corpus::read_entries(path);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tovrel::bench
