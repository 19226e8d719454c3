// The query corpora through the whole pipeline.

#include <charconv>

#include "support/corpus_reader.h"
#include "support/semantic_fixture.h"

using namespace semantic_test;

TEST(ValidateCorpus, ValidQueriesParseAndReportConsistently) {
  auto entries = tovrel::corpus::read_entries("valid.cypher");
  ASSERT_FALSE(entries.empty());
  const Tovrel movies(movie_schema());
  const Tovrel empty{Schema{}};
  for (const std::string& q : entries) {
    for (const Tovrel* v : {&movies, &empty}) {
      ValidationResult r = v->validate(q);
      EXPECT_TRUE(r.syntax_errors().empty()) << q << "\n" << (r.errors().empty() ? "" : r.errors()[0]);
      findings(r);  // the lists agree with the diagnostics
      if (r.fixed_query) {
        EXPECT_FALSE(r.is_valid()) << q;
        for (const auto& d : r.diagnostics) {
          if (d.severity == tovrel::Severity::Error) {
            EXPECT_TRUE(d.suggestion) << q;
          }
        }
      }
    }
  }
}

TEST(ValidateCorpus, SyntaxErrorsKeepTheGrammarsRenderingAndPosition) {
  auto broken = tovrel::corpus::read_broken();
  ASSERT_FALSE(broken.empty());
  const Tovrel v(movie_schema());
  for (const auto& b : broken) {
    ValidationResult r = v.validate(b.query);
    ASSERT_EQ(r.diagnostics.size(), 1u) << b.query;
    const auto& d = r.diagnostics[0];
    EXPECT_EQ(d.code, tovrel::DiagnosticCode::ParseError);
    EXPECT_EQ(d.message, b.rendering) << b.query;
    // " --> line:column" on the first line of the rendering.
    std::string_view first = std::string_view(b.rendering).substr(0, b.rendering.find('\n'));
    std::size_t arrow = first.find("--> ");
    ASSERT_NE(arrow, std::string_view::npos) << b.rendering;
    std::string_view loc = first.substr(arrow + 4);
    std::uint32_t line = 0, column = 0;
    auto colon = loc.find(':');
    std::from_chars(loc.data(), loc.data() + colon, line);
    std::from_chars(loc.data() + colon + 1, loc.data() + loc.size(), column);
    ASSERT_TRUE(d.position) << b.query;
    EXPECT_EQ(d.position->line, line) << b.query;
    EXPECT_EQ(d.position->column, column) << b.query;
    EXPECT_EQ(r.errors(), r.syntax_errors());
    EXPECT_FALSE(r.fixed_query);
  }
}
