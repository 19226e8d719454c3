#pragma once
// Shared helpers for the end-to-end validation tests: a small movie schema and
// a compact rendering of a result's findings.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "schema/schema.h"
#include "validator/tovrel.h"

namespace semantic_test {

using tovrel::Schema;
using tovrel::validator::Tovrel;
using tovrel::validator::ValidationResult;
using Findings = std::vector<std::string>;

// Person {name, age, email}, Movie {title, released}, Genre {name};
// ACTED_IN Person->Movie {role}, DIRECTED Person->Movie {}, IN_GENRE Movie->Genre {},
// KNOWS Person->Person {since}.
inline Schema movie_schema() {
  Schema s;
  s.nodes["Person"] = {"name", "age", "email"};
  s.nodes["Movie"] = {"title", "released"};
  s.nodes["Genre"] = {"name"};
  s.relationships["ACTED_IN"] = {"Person", "Movie", {"role"}};
  s.relationships["DIRECTED"] = {"Person", "Movie", {}};
  s.relationships["IN_GENRE"] = {"Movie", "Genre", {}};
  s.relationships["KNOWS"] = {"Person", "Person", {"since"}};
  return s;
}

// "CODE message", followed by " => replacement" when the finding carries a
// suggestion. Also checks that the message lists agree with the diagnostics.
inline Findings findings(const ValidationResult& r) {
  Findings out;
  std::vector<std::string> errors, warnings;
  for (const auto& d : r.diagnostics) {
    std::string line = std::string(tovrel::code_text(d.code)) + " " + d.message;
    if (d.suggestion) line += " => " + d.suggestion->replacement;
    out.push_back(line);
    EXPECT_EQ(d.severity, tovrel::code_severity(d.code)) << line;
    if (d.code != tovrel::DiagnosticCode::ParseError) {
      EXPECT_FALSE(d.position) << line;
    }
    (d.severity == tovrel::Severity::Error ? errors : warnings).push_back(d.message);
  }
  EXPECT_EQ(r.errors(), errors);
  EXPECT_EQ(r.warnings(), warnings);
  EXPECT_EQ(r.is_valid(), r.errors().empty());
  if (r.syntax_errors().empty()) {
    EXPECT_EQ(r.semantic_errors(), r.errors());
  }
  return out;
}

struct Case {
  const char* query;
  Findings expected;
  std::optional<std::string> fixed = std::nullopt;
};

// A corrected query parses, and none of the findings it fixed comes back.
inline void expect_corrected(const Tovrel& v, const ValidationResult& r, const std::string& query) {
  if (!r.fixed_query) return;
  const ValidationResult again = v.validate(*r.fixed_query);
  EXPECT_TRUE(again.syntax_errors().empty()) << query << "\n -> " << *r.fixed_query;
  for (const auto& fixed : r.diagnostics) {
    if (fixed.severity != tovrel::Severity::Error) continue;
    for (const auto& d : again.diagnostics) {
      EXPECT_NE(d.message, fixed.message) << query << "\n -> " << *r.fixed_query;
    }
  }
}

inline void run_cases(const Tovrel& v, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ValidationResult r = v.validate(c.query);
    EXPECT_EQ(findings(r), c.expected) << c.query;
    EXPECT_EQ(r.fixed_query, c.fixed) << c.query;
    expect_corrected(v, r, c.query);
  }
}

}  // namespace semantic_test
