// The diagnostic table, closest-name suggestions and the known-function table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "validator/semantic/functions.h"

using namespace tovrel;
using SV = std::vector<std::string_view>;

// Checks, for every ordinal, its code text, its name and its severity. The severity follows the
// code's first letter, E for Error and W for Warning.
TEST(DiagnosticTable, CodesNamesAndSeveritiesInEnumOrder) {
  struct Row { const char* code; const char* name; };
  // The rows follow the enum's declared order, not the numeric order of the codes: E603 comes
  // after E614.
  const Row rows[] = {
      {"E101", "ParseError"},
      {"E201", "UnknownNodeLabel"},
      {"E202", "UnknownNodeLabelInSet"},
      {"E203", "UnknownNodeLabelInRemove"},
      {"E211", "UnknownRelType"},
      {"E301", "UnknownNodeProperty"},
      {"E302", "UnknownRelProperty"},
      {"E303", "UnknownNodePropertyOnVar"},
      {"E304", "UnknownRelPropertyOnVar"},
      {"E401", "WrongEndpointLabel"},
      {"E501", "UnboundVariable"},
      {"E502", "DuplicateProjectionName"},
      {"E601", "AggregateStringArg"},
      {"E602", "AggregateInForbiddenContext"},
      {"E611", "PaginationTypeString"},
      {"E612", "PaginationTypeBool"},
      {"E613", "PaginationTypeNull"},
      {"E614", "PaginationTypeFloat"},
      {"E603", "WrongArity"},
      {"W101", "CartesianProduct"},
      {"W103", "UnknownFunction"},
      {"W104", "DistinctOnNonAggregate"},
      {"W201", "UnlabeledFullScan"},
      {"W202", "UnboundedVarLength"},
  };
  // If a code is added to the enum without a row here, this count check fails before the loop
  // indexes past the table.
  ASSERT_EQ(std::size(rows), kDiagnosticCodeCount);
  for (std::size_t i = 0; i < kDiagnosticCodeCount; ++i) {
    auto c = static_cast<DiagnosticCode>(i);
    EXPECT_EQ(code_text(c), rows[i].code) << i;
    EXPECT_EQ(code_name(c), rows[i].name) << i;
    EXPECT_EQ(code_severity(c), rows[i].code[0] == 'E' ? Severity::Error : Severity::Warning) << i;
  }
  // WrongArity (E603) is ordinal 18, after the four pagination codes at 14..17.
  EXPECT_EQ(static_cast<int>(DiagnosticCode::WrongArity), 18);
  EXPECT_EQ(static_cast<int>(DiagnosticCode::PaginationTypeFloat), 17);
  EXPECT_EQ(severity_text(Severity::Error), "error");
  EXPECT_EQ(severity_text(Severity::Warning), "warning");
}

TEST(DiagnosticTable, MessagesFillPlaceholdersInOrder) {
  struct Case { DiagnosticCode code; std::vector<std::string_view> values; const char* expected; };
  // The ParseError value is passed through unchanged, its braces and newline included, so a
  // value's "{}" is not filled again. An empty suffix value leaves the label message without a
  // suggestion.
  const Case cases[] = {
      {DiagnosticCode::ParseError, {"a {} b\nline"}, "a {} b\nline"},
      {DiagnosticCode::UnknownNodeLabel, {"Persn", ", did you mean :Person?"},
       "Unknown node label: :Persn, did you mean :Person?"},
      {DiagnosticCode::UnknownNodeLabel, {"Xyzzy", ""}, "Unknown node label: :Xyzzy"},
      {DiagnosticCode::UnknownRelPropertyOnVar, {"rol", "r", "ACTED_IN", ", did you mean .role?"},
       "Unknown property 'rol' on variable 'r' with relationship type :ACTED_IN, did you mean "
       ".role?"},
      {DiagnosticCode::WrongEndpointLabel, {"ACTED_IN", "source", "Person", ":Movie, :X"},
       "Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie, :X"},
      {DiagnosticCode::AggregateInForbiddenContext, {"MATCH WHERE"},
       "Aggregate function not allowed in MATCH WHERE context; aggregates are only valid in "
       "RETURN, WITH, or ORDER BY"},
      {DiagnosticCode::WrongArity, {"substring", "2-3", "1"},
       "Function substring() expects 2-3 argument(s), got 1"},
      {DiagnosticCode::PaginationTypeNull, {"LIMIT"}, "LIMIT expression must be an integer, got NULL"},
      {DiagnosticCode::UnboundedVarLength, {},
       "Variable-length relationship without an upper bound ([*] or [*n..]) may cause unbounded "
       "traversal"},
  };
  for (const Case& c : cases) {
    std::string got;
    // format_message takes a braced list of values, so each count of values up to four is spelled
    // out.
    switch (c.values.size()) {
      case 0: got = format_message(c.code, {}); break;
      case 1: got = format_message(c.code, {c.values[0]}); break;
      case 2: got = format_message(c.code, {c.values[0], c.values[1]}); break;
      case 3: got = format_message(c.code, {c.values[0], c.values[1], c.values[2]}); break;
      default: got = format_message(c.code, {c.values[0], c.values[1], c.values[2], c.values[3]});
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ClosestMatch, DistanceCaseTiesAndBounds) {
  struct Case { const char* word; SV candidates; std::optional<std::string_view> expected; };
  // As a trace, "Cat" against Bxx, Car and Bat gives distances 3, 1 and 1. Car wins as the first
  // at the smallest distance. The rows with Abcdefg and Abcdefgh show that 3 edits are still
  // accepted but 4 are not.
  const Case cases[] = {
      {"Persn", {"Movie", "Person"}, "Person"},
      {"person", {"Person"}, "Person"},
      {"PERSON", {"Movie", "Persons", "person"}, "person"},  // exact after lower-casing wins
      {"Cat", {"Bat", "Car"}, "Bat"},                         // tie: earliest
      {"Cat", {"Bxx", "Car", "Bat"}, "Car"},
      {"Abcdefg", {"Abcd"}, "Abcd"},                          // distance 3 accepted
      {"Abcdefgh", {"Abcd"}, std::nullopt},                   // length gap 4
      {"wxyz", {"abcd"}, std::nullopt},                       // distance 4
      {"Xyzzy", {}, std::nullopt},
      {"", {"ab", "abcd"}, "ab"},                             // empty word: distance = length
      {"", {"abcd"}, std::nullopt},
      {"nme", {"age", "name"}, "name"},                       // age is 2 away, name 1
      {"naem", {"name", "nam"}, "nam"},                       // strictly closer replaces
      {"abcd", {"abxy", "abcx"}, "abcx"},
      {"abcd", {"abcx", "abxd"}, "abcx"},                     // tie after a closer one: kept
      {"kitten", {"sitting"}, "sitting"},                     // 3 edits
      {"\xC3\xA9t\xC3\xA9", {"ete"}, std::nullopt},           // multi-byte chars count as bytes: 4
      {"\xC3\xA9t", {"et"}, "et"},                            // 2 bytes vs 1: distance 2
      // Full Unicode lower-casing, which may change the byte length.
      {"\xC3\x84RZTE", {"Arzt", "\xC3\xA4rzte"}, "\xC3\xA4rzte"},  // ÄRZTE ~ ärzte
      {"\xE2\x84\xAA" "abc", {"Kabc"}, "Kabc"},                  // KELVIN SIGN lowers to k
      // The first length test compares the texts as written, against the
      // bound as it has shrunk: 6 bytes against 4 is too far once a
      // candidate at distance 1 was found.
      {"\xE2\x84\xAA" "abc", {"kabd", "Kabc"}, "kabd"},
      {"\xC4\xB0stanbul", {"istanbul"}, "istanbul"},           // İ lowers to i + U+0307
  };
  // Every row also checks that the result is a view of one of the candidates.
  for (const Case& c : cases) {
    auto got = closest_match(c.word, c.candidates);
    EXPECT_EQ(got, c.expected) << "word " << c.word;
    if (got) {
      // A view of the candidate itself, not of a lower-cased copy.
      bool points_into = false;
      // The data pointers are compared, so an equal string held elsewhere would not count.
      for (std::string_view cand : c.candidates) points_into |= cand.data() == got->data();
      EXPECT_TRUE(points_into) << c.word;
    }
  }
}

// For "abcdex", both abcdef and abcdeg are 1 edit away and the first one is kept, while zbcdef is
// 2 edits away. In the second call, zzzzzz is too far and abcdez is 1 edit away.
TEST(ClosestMatch, RowAbandonDoesNotChangeResult) {
  // The first row already exceeds a shrunken bound for this candidate, but
  // nothing later would have made it closer.
  SV cands = {"abcdef", "abcdeg", "zbcdef"};
  EXPECT_EQ(closest_match("abcdex", cands), "abcdef");
  SV cands2 = {"zzzzzz", "abcdez"};
  EXPECT_EQ(closest_match("abcdex", cands2), "abcdez");
}

TEST(Suggestions, LabelAndPropertyForms) {
  SV labels = {"Movie", "Person"};
  // A label suggestion puts a colon on both the original and the replacement.
  auto s = label_suggestion("Persn", labels);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->original, ":Persn");
  EXPECT_EQ(s->replacement, ":Person");
  EXPECT_EQ(s->description, "Replace :Persn with :Person");
  EXPECT_EQ(label_suffix("Persn", labels), ", did you mean :Person?");

  SV props = {"age", "name"};
  auto p = property_suggestion("nme", props);
  ASSERT_TRUE(p);
  // A property suggestion has no dot in either the original or the replacement; only
  // property_suffix writes one, as .name.
  EXPECT_EQ(p->original, "nme");
  EXPECT_EQ(p->replacement, "name");
  EXPECT_EQ(p->description, "Replace property 'nme' with 'name'");
  EXPECT_EQ(property_suffix("nme", props), ", did you mean .name?");

  // With no candidate within the distance bound, there is no suggestion and the suffix is empty.
  // This empty suffix is what the message test feeds into UnknownNodeLabel.
  EXPECT_FALSE(label_suggestion("Xyzzy", labels));
  EXPECT_EQ(label_suffix("Xyzzy", labels), "");
  EXPECT_FALSE(property_suggestion("zzzzzz", props));
  EXPECT_EQ(property_suffix("zzzzzz", props), "");
}

// The table has 128 entries with distinct names, all stored without ASCII capitals. The entries
// flagged as aggregates are exactly the first ten.
TEST(KnownFunctions, TableShapeAndCaseInsensitiveLookup) {
  auto table = validator::known_functions();
  ASSERT_EQ(table.size(), 128u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& f = table[i];
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    // The aggregate flag is set exactly for indices 0..9, so a new aggregate must go among the
    // first ten entries.
    EXPECT_EQ(f.aggregate, i < 10) << f.name;
    for (char c : f.name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << f.name;
  }
  // max is the expected max_args; -1 stands for an open upper bound.
  struct Case { const char* name; const char* entry; int min; int max; };  // max -1: none
  const Case cases[] = {
      {"count", "count", 1, 1},         {"toUpper", "toupper", 1, 1},
      {"SUBSTRING", "substring", 2, 3}, {"coalesce", "coalesce", 1, -1},
      {"rand", "rand", 0, 0},           {"percentileDisc", "percentiledisc", 2, 2},
      {"elementId", "elementid", 1, 1}, {"localDateTime", "localdatetime", 0, 1},
      {"E", "e", 0, 0},                 {"log10", "log10", 1, 1},
      {"length", "length", 1, 1},       {"btrim", "btrim", 1, 2},
      {"DATE.Truncate", "date.truncate", 2, 3},
      {"vector.similarity.euclidean", "vector.similarity.euclidean", 2, 2},
  };
  for (const Case& c : cases) {
    // The name is lower-cased before lookup, so "SUBSTRING" finds "substring" and "DATE.Truncate"
    // finds "date.truncate".
    const auto* f = validator::find_function(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->name, c.entry);
    EXPECT_EQ(f->min_args, c.min);
    // coalesce has a minimum of one argument and no maximum.
    if (c.max < 0) {
      EXPECT_FALSE(f->max_args.has_value());
    } else {
      EXPECT_EQ(f->max_args, c.max);
    }
  }
  // Non-ASCII names take the full lower-case mapping: KELVIN SIGN + "eys".
  const auto* keys = validator::find_function("\xE2\x84\xAA" "EYS");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->name, "keys");
  // Names that only share a prefix with an entry, or that extend one, are not found; only a whole
  // name matches.
  for (const char* unknown : {"myFunc", "apoc.coll.sum", "", "counts", "percentilecontinuous",
                              "to_lower", "c\xC3\xB6unt"}) {
    EXPECT_EQ(validator::find_function(unknown), nullptr) << unknown;
  }
  std::set<std::string_view> numeric;
  // The numeric aggregates are the six entries collected here, which leaves count and the other
  // aggregates out.
  for (const auto& f : table) if (f.numeric_aggregate) numeric.insert(f.name);
  EXPECT_EQ(numeric, (std::set<std::string_view>{"sum", "avg", "stdev", "stdevp", "percentilecont",
                                                 "percentiledisc"}));
}
