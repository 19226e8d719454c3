// The corrected query from hand-made findings: each recorded place replaced
// once and nothing else, backticks where they are needed, and no corrected
// query at all when some replacement cannot be placed.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "validator/fixed_query.h"

namespace {

using tovrel::DiagnosticCode;
using tovrel::Severity;
using tovrel::SourceRange;
using tovrel::Suggestion;
using tovrel::ValidationDiagnostic;
using tovrel::validator::build_fixed_query;
using D = std::vector<ValidationDiagnostic>;

// The range of the `nth` occurrence of `written` in `query` (an empty range
// past the text when there is none, which no finding may record).
SourceRange at(std::string_view query, std::string_view written, int nth = 0) {
  std::size_t p = query.find(written);
  while (nth-- > 0 && p != std::string_view::npos) p = query.find(written, p + 1);
  if (p == std::string_view::npos) return {0xffffffffu, 0xffffffffu};
  return {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(p + written.size())};
}

// An unknown label `word` at `where`, suggesting `best`.
ValidationDiagnostic label(SourceRange where, std::string word, std::string best) {
  return {DiagnosticCode::UnknownNodeLabel, Severity::Error, "m",
          Suggestion{":" + word, ":" + best, "d", where}, std::nullopt};
}
// An unknown property `word` at `where`, suggesting `best`.
ValidationDiagnostic property(SourceRange where, std::string word, std::string best) {
  return {DiagnosticCode::UnknownNodePropertyOnVar, Severity::Error, "m",
          Suggestion{word, best, "d", where}, std::nullopt};
}
ValidationDiagnostic unfixable() {
  return {DiagnosticCode::UnboundVariable, Severity::Error, "m", std::nullopt, std::nullopt};
}
ValidationDiagnostic warning() {
  return {DiagnosticCode::UnlabeledFullScan, Severity::Warning, "w", std::nullopt, std::nullopt};
}

struct Case {
  std::string query;
  D diags;
  std::optional<std::string> expected;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(build_fixed_query(c.query, c.diags), c.expected) << c.query;
}

TEST(FixedQuery, ReplacesEachRecordedPlaceOnceAndNothingElse) {
  const std::string two = "MATCH (a:Persn), (b:Persn) RETURN a";
  const std::string strings = "MATCH (n:P {nme: 'nme'}) WHERE n.nmeX = 1 /* nme */ RETURN n.nme";
  const std::string crlf = "MATCH (n:Persn)\r\nWHERE n.x = 'é'\r\nRETURN n.nme";
  const std::string alternatives = "MATCH (a)-[:ACTED_IN|KNOWZ]->(b) RETURN a";
  run({
      {"MATCH (n) RETURN n", {}, std::nullopt},
      {"MATCH (n) RETURN n", {warning()}, std::nullopt},
      // One finding per place; warnings do not count.
      {two, {label(at(two, "Persn"), "Persn", "Person"), warning(), label(at(two, "Persn", 1), "Persn", "Person")},
       "MATCH (a:Person), (b:Person) RETURN a"},
      // Only the recorded place: not the other one, a string, a longer name
      // or a comment.
      {strings, {property(at(strings, "nme", 0), "nme", "name")},
       "MATCH (n:P {name: 'nme'}) WHERE n.nmeX = 1 /* nme */ RETURN n.nme"},
      {strings, {property(at(strings, "nme", 4), "nme", "name")},
       "MATCH (n:P {nme: 'nme'}) WHERE n.nmeX = 1 /* nme */ RETURN n.name"},
      // A name written without its colon, and one with blanks before it.
      {alternatives, {label(at(alternatives, "KNOWZ"), "KNOWZ", "KNOWS")}, "MATCH (a)-[:ACTED_IN|KNOWS]->(b) RETURN a"},
      {"MATCH (n: Persn) RETURN n", {label({10, 15}, "Persn", "Person")}, "MATCH (n: Person) RETURN n"},
      // Findings in any order; the place at the very end of the text, after
      // multi-byte characters and CR LF line ends.
      {crlf, {property(at(crlf, "nme"), "nme", "name"), label(at(crlf, "Persn"), "Persn", "Person")},
       "MATCH (n:Person)\r\nWHERE n.x = 'é'\r\nRETURN n.name"},
      // Two findings about one place (a key checked against two labels) that
      // agree replace it once; disagreeing ones cannot both be right.
      {"RETURN n.nme", {property({9, 12}, "nme", "name"), property({9, 12}, "nme", "name")}, "RETURN n.name"},
      {"RETURN n.nme", {property({9, 12}, "nme", "name"), property({9, 12}, "nme", "nae")}, std::nullopt},
      // Every error must be fixable.
      {"MATCH (a:Persn) RETURN b", {label({9, 14}, "Persn", "Person"), unfixable()}, std::nullopt},
  });
}

TEST(FixedQuery, WritesBackticksWhereTheNameNeedsThem) {
  run({
      // Backticked as written, whatever the replacement.
      {"MATCH (n:`Persn`) RETURN n", {label({9, 16}, "Persn", "Person")}, "MATCH (n:`Person`) RETURN n"},
      {"MATCH (n:`Persn`) RETURN n", {label({9, 16}, "`Persn`", "Person")}, "MATCH (n:`Person`) RETURN n"},
      {"MATCH (n:`Movie Sta`) RETURN n", {label({9, 20}, "`Movie Sta`", "Movie Star")},
       "MATCH (n:`Movie Star`) RETURN n"},
      // Replacements that cannot stand bare: a blank, punctuation, a reserved
      // word, a leading digit, other letters, nothing at all.
      {"MATCH (n:Movie_Sta) RETURN n", {label({9, 18}, "Movie_Sta", "Movie Star")}, "MATCH (n:`Movie Star`) RETURN n"},
      {"RETURN n.ab", {property({9, 11}, "ab", "a-b")}, "RETURN n.`a-b`"},
      {"RETURN n.Mach", {property({9, 13}, "Mach", "Match")}, "RETURN n.`Match`"},
      {"RETURN n.x1", {property({9, 11}, "x1", "1x")}, "RETURN n.`1x`"},
      {"RETURN n.A", {property({9, 10}, "A", "Ä")}, "RETURN n.`Ä`"},
      {"RETURN n.a", {property({9, 10}, "a", "")}, "RETURN n.``"},
      // A word that only begins with a reserved one stands bare.
      {"RETURN n.Ordr", {property({9, 13}, "Ordr", "Order")}, "RETURN n.Order"},
      // A name holding a backtick cannot be written at all.
      {"RETURN n.ab", {property({9, 11}, "ab", "a`b")}, std::nullopt},
      {"RETURN n.ab, n.cd", {property({14, 16}, "cd", "cx"), property({9, 11}, "ab", "a`b")}, std::nullopt},
  });
}

TEST(FixedQuery, IsAbsentWhenAReplacementCannotBePlaced) {
  run({
      // No range recorded, a range outside the text or an empty one.
      {"MATCH (n:Persn) RETURN n",
       {{DiagnosticCode::UnknownNodeLabel, Severity::Error, "m", Suggestion{":Persn", ":Person", "d", std::nullopt}, std::nullopt}},
       std::nullopt},
      {"RETURN n.nme", {property({9, 13}, "nme", "name")}, std::nullopt},
      {"RETURN n.nme", {property({9, 9}, "nme", "name")}, std::nullopt},
      // A range that does not hold the misspelt name.
      {"RETURN n.nme", {property({8, 11}, "nme", "name")}, std::nullopt},
      {"MATCH (n:Persn) RETURN n", {label({9, 14}, "Prsn", "Person")}, std::nullopt},
      // Overlapping places.
      {"RETURN n.abc", {property({9, 12}, "abc", "abd"), property({10, 12}, "bc", "bd")}, std::nullopt},
      // A replacement that leaves the text as it was fixes nothing.
      {"MATCH (n:`Person`) RETURN n", {label({9, 17}, "`Person`", "Person")}, std::nullopt},
  });
}

TEST(FixedQuery, SeveralPlacesGiveOneTextInWhateverOrderTheFindingsCome) {
  // A place: the `nth` occurrence of `written` in the query, and the name
  // suggested for it.
  struct Place {
    std::string written;
    int nth;
    std::string best;
  };
  struct Several {
    std::string query;
    std::vector<Place> places;
    std::string expected;
  };
  const std::vector<Several> cases = {
      // At the very start and end, each replacement longer or shorter.
      {"Abc xyz _9", {{"Abc", 0, "N1"}, {"xyz", 0, "Longer_name"}, {"_9", 0, "Q"}}, "N1 Longer_name Q"},
      // Right against punctuation, with no blank between the places.
      {"(n:Abc)(n:xyz)", {{"Abc", 0, "Person"}, {"xyz", 0, "M"}}, "(n:Person)(n:M)"},
      // Among multi-byte characters, CR LF line ends and a string.
      {"\xC3\xA9 Abc\r\n'x'.xyz \xC3\xA9", {{"xyz", 0, "N12"}, {"Abc", 0, "N7"}},
       "\xC3\xA9 N7\r\n'x'.N12 \xC3\xA9"},
      // A backticked place stays backticked; the same name elsewhere stays.
      {"`q r` Abc `q r`", {{"`q r`", 0, "N5"}, {"Abc", 0, "N6"}}, "`N5` N6 `q r`"},
      // Some occurrences of one name, not the others.
      {"Abc Abc Abc Abc", {{"Abc", 3, "N2"}, {"Abc", 1, "N1"}}, "Abc N1 Abc N2"},
      {"Abc.xyz, Abc.xyz, _9", {{"xyz", 1, "b"}, {"Abc", 0, "a"}, {"_9", 0, "c"}, {"Abc", 1, "d"}},
       "a.xyz, d.b, c"},
  };
  for (const Several& c : cases) {
    std::vector<std::size_t> order(c.places.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
      D diags;
      for (std::size_t i : order) {
        const Place& p = c.places[i];
        diags.push_back(property(at(c.query, p.written, p.nth), p.written, p.best));
      }
      EXPECT_EQ(build_fixed_query(c.query, diags), c.expected) << c.query;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(FixedQuery, ThousandsOfPlacesInOneText) {
  // Every place once, in one pass over the text (a replacement per place
  // that moved the rest of the text each time would take quadratic time).
  std::string query = "MATCH ", expected = "MATCH ";
  D diags;
  for (int i = 0; i < 20000; ++i) {
    if (i > 0) {
      query += ", ";
      expected += ", ";
    }
    query += "(:Persn)";
    expected += "(:Person)";
    const auto b = static_cast<std::uint32_t>(query.size() - 6);
    diags.push_back(label({b, b + 5}, "Persn", "Person"));
  }
  std::reverse(diags.begin(), diags.end());
  EXPECT_EQ(build_fixed_query(query, diags), expected);
}

}  // namespace
