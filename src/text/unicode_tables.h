#pragma once
// Tables generated from the Unicode character database (unicode_tables.cpp,
// written by scripts/gen_unicode.py). Read through text/unicode.h.

#include <cstddef>

namespace tovrel::text::tables {

// A full case mapping of one character: up to three characters, the unused
// tail zero. Arrays are sorted by `from`; identity mappings are left out.
struct CaseMapping {
  char32_t from;
  char32_t to[3];
};

// An inclusive range of code points. Arrays are sorted and disjoint.
struct CodeRange {
  char32_t lo;
  char32_t hi;
};

extern const char unicode_version[];
extern const CaseMapping lower_mappings[];
extern const std::size_t lower_mappings_size;
extern const CaseMapping upper_mappings[];
extern const std::size_t upper_mappings_size;
extern const CodeRange not_printable_ranges[];
extern const std::size_t not_printable_ranges_size;
extern const CodeRange grapheme_extend_ranges[];
extern const std::size_t grapheme_extend_ranges_size;

}  // namespace tovrel::text::tables
