// The texts a result is read as: the JSON form and repr of a result, the
// detached fields and repr of a diagnostic, and that the packed form of a
// result reads exactly as the native one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/schema.h"
#include "validator/packed_result.h"
#include "validator/result_forms.h"
#include "validator/tovrel.h"

using tovrel::DiagnosticCode;
using tovrel::Position;
using tovrel::Severity;
using tovrel::Suggestion;
using tovrel::ValidationDiagnostic;
using tovrel::validator::diagnostic_repr;
using tovrel::validator::DiagnosticFields;
using tovrel::validator::PackedResult;
using tovrel::validator::result_json;
using tovrel::validator::result_repr;
using tovrel::validator::ValidationResult;

namespace {

ValidationResult parse_failure() {
  ValidationResult r;
  r.diagnostics.push_back({DiagnosticCode::ParseError, Severity::Error, "Parse error: \"x\"\n\x01",
                           std::nullopt, Position{2, 17}});
  return r;
}

// Builds a result with one error that carries a suggestion, one warning without one, and a fixed
// query. This covers the optional members that parse_failure leaves out.
ValidationResult semantic_findings() {
  ValidationResult r;
  r.diagnostics.push_back({DiagnosticCode::UnknownNodeLabel, Severity::Error,
                           "Unknown node label: :Persn",
                           Suggestion{"Persn", "Person", "did you mean", std::nullopt},
                           std::nullopt});
  // The warning's message holds non-ASCII bytes, which the JSON form below passes through
  // unescaped, byte for byte.
  r.diagnostics.push_back(
      {DiagnosticCode::CartesianProduct, Severity::Warning, "w \xc3\xa9", std::nullopt, std::nullopt});
  r.fixed_query = "MATCH (p:Person) RETURN p";
  return r;
}

// Keys come out sorted alphabetically, both at the top level and inside each diagnostic. A
// diagnostic's absent suggestion or position leaves its keys out, but an absent fixed_query is
// written as null. The errors, warnings, syntax_errors and semantic_errors lists repeat diagnostic
// messages chosen by severity and code.
TEST(ResultForms, JsonMembersInKeyOrderWithAbsentValuesLeftOut) {
  EXPECT_EQ(result_json(ValidationResult{}),
            "{\"diagnostics\":[],\"errors\":[],\"fixed_query\":null,\"is_valid\":true,"
            "\"semantic_errors\":[],\"syntax_errors\":[],\"warnings\":[]}");
  EXPECT_EQ(result_json(parse_failure()),
            "{\"diagnostics\":[{\"code\":\"E101\",\"code_name\":\"ParseError\",\"message\":"
            "\"Parse error: \\\"x\\\"\\n\\u0001\",\"position_col\":17,\"position_line\":2,"
            "\"severity\":\"error\"}],\"errors\":[\"Parse error: \\\"x\\\"\\n\\u0001\"],"
            "\"fixed_query\":null,\"is_valid\":false,\"semantic_errors\":[],\"syntax_errors\":"
            "[\"Parse error: \\\"x\\\"\\n\\u0001\"],\"warnings\":[]}");
  // Three suggestion keys appear for the first diagnostic and none for the warning. The error goes
  // to semantic_errors, not syntax_errors, and the warning goes only to warnings.
  EXPECT_EQ(result_json(semantic_findings()),
            "{\"diagnostics\":[{\"code\":\"E201\",\"code_name\":\"UnknownNodeLabel\",\"message\":"
            "\"Unknown node label: :Persn\",\"severity\":\"error\",\"suggestion_description\":"
            "\"did you mean\",\"suggestion_original\":\"Persn\",\"suggestion_replacement\":"
            "\"Person\"},{\"code\":\"W101\",\"code_name\":\"CartesianProduct\",\"message\":"
            "\"w \xc3\xa9\",\"severity\":\"warning\"}],\"errors\":[\"Unknown node label: :Persn\"],"
            "\"fixed_query\":\"MATCH (p:Person) RETURN p\",\"is_valid\":false,\"semantic_errors\":"
            "[\"Unknown node label: :Persn\"],\"syntax_errors\":[],\"warnings\":[\"w \xc3\xa9\"]}");
}

// The repr shows is_valid and only the error-severity messages. Each message is double-quoted with
// inner quotes backslash-escaped, and entries are joined by a comma and a space.
TEST(ResultForms, ReprListsTheErrorsOnly) {
  EXPECT_EQ(result_repr(ValidationResult{}), "ValidationResult(is_valid=true, errors=[])");
  EXPECT_EQ(result_repr(semantic_findings()),
            "ValidationResult(is_valid=false, errors=[\"Unknown node label: :Persn\"])");
  // A second error whose message holds quotes shows the join between entries and the escaping
  // inside an entry.
  ValidationResult two = semantic_findings();
  two.diagnostics.push_back(
      {DiagnosticCode::UnknownRelType, Severity::Error, "say \"t\"", std::nullopt, std::nullopt});
  EXPECT_EQ(result_repr(two),
            "ValidationResult(is_valid=false, errors=[\"Unknown node label: :Persn\", "
            "\"say \\\"t\\\"\"])");
  // A result holding only a warning is still valid, and its repr shows an empty error list.
  ValidationResult warned;
  warned.diagnostics.push_back(semantic_findings().diagnostics[1]);
  EXPECT_EQ(result_repr(warned), "ValidationResult(is_valid=true, errors=[])");
}

// DiagnosticFields::from flattens a diagnostic into string fields, with optionals for the
// suggestion parts and the position.
TEST(ResultForms, DiagnosticFieldsAndRepr) {
  const DiagnosticFields e = DiagnosticFields::from(semantic_findings().diagnostics[0]);
  EXPECT_EQ(e.code, "E201");
  EXPECT_EQ(e.code_name, "UnknownNodeLabel");
  EXPECT_EQ(e.severity, "error");
  EXPECT_EQ(e.message, "Unknown node label: :Persn");
  EXPECT_EQ(e.suggestion_original, "Persn");
  EXPECT_EQ(e.suggestion_replacement, "Person");
  EXPECT_EQ(e.suggestion_description, "did you mean");
  // With no position in the diagnostic, both position fields are empty optionals.
  EXPECT_FALSE(e.position_line || e.position_col);
  // The repr single-quotes each field and shows only the suggestion's replacement as suggestion.
  EXPECT_EQ(diagnostic_repr(e),
            "ValidationDiagnostic(code='E201', severity='error', message='Unknown node label: "
            ":Persn', suggestion='Person')");

  const DiagnosticFields p = DiagnosticFields::from(parse_failure().diagnostics[0]);
  EXPECT_EQ(p.position_line, 2u);
  EXPECT_EQ(p.position_col, 17u);
  EXPECT_FALSE(p.suggestion_original || p.suggestion_replacement || p.suggestion_description);
  // A diagnostic without a suggestion has no suggestion part in its repr. The message is written
  // raw here, with its double quotes, newline and control byte unescaped, unlike in JSON.
  EXPECT_EQ(diagnostic_repr(p),
            "ValidationDiagnostic(code='E101', severity='error', message='Parse error: "
            "\"x\"\n\x01')");
}

// Every text of the native result, through each form.
std::string all_forms(const auto& r) {
  // Joins the JSON form, the repr and, for each diagnostic, its repr and several fields into one
  // string. A missing optional is written as "-" and a missing line as 0, so equal outputs mean
  // every form and field agrees. Because the parameter is auto, the same function serves a
  // PackedResult as long as it offers result_json, result_repr and diagnostics accepted by
  // DiagnosticFields::from.
  std::string out = result_json(r) + "\n" + result_repr(r) + "\n";
  for (const auto& d : r.diagnostics) {
    const DiagnosticFields f = DiagnosticFields::from(d);
    out += diagnostic_repr(f) + "|" + std::string(f.code_name) + "|" +
           f.suggestion_original.value_or("-") + "|" + f.suggestion_description.value_or("-") +
           "|" + std::to_string(f.position_line.value_or(0)) + "\n";
  }
  return out;
}

// A small schema gives the validator real findings to pack, alongside the two hand-built results.
TEST(ResultForms, PackedResultReadsAsTheNativeOne) {
  tovrel::Schema s;
  s.nodes["Person"] = {"name", "age"};
  s.nodes["Movie"] = {"title"};
  s.relationships["ACTED_IN"] = {"Person", "Movie", {"roles"}};
  const tovrel::validator::Tovrel v(s);
  std::vector<ValidationResult> results = {parse_failure(), semantic_findings()};
  // The packed result is asserted non-null for each of these queries, so each one must give at
  // least one finding, the empty query included.
  for (const char* q : {"MATCH (p:Persn)-[:ACTED_IN]->(m:Movie) RETURN p.nme, m.titel",
                        "MATCH (p:Person), (m:Movie) RETURN p, m", "MATCH (p:Person RETURN p",
                        "MATCH (p:Person)\n-[*]->(m) RETURN p", "MATCH (a:Alien) RETURN a",
                        ""})
    results.push_back(v.validate(q));
  for (const ValidationResult& r : results) {
    // Attaches the native result's JSON to any failure below, so a mismatch shows which result it
    // came from.
    SCOPED_TRACE(result_json(r));
    const PackedResult::Ptr packed = PackedResult::pack(r);
    // ASSERT rather than EXPECT, so a null pointer is never dereferenced in the next line.
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(all_forms(*packed), all_forms(r));
    EXPECT_EQ(packed->is_valid(), r.is_valid());
    EXPECT_EQ(packed->parse_failed(), r.parse_failed());
  }
  // A result without findings packs to nothing, and the empty packed result
  // reads as it does.
  EXPECT_EQ(PackedResult::pack(v.validate("MATCH (p:Person) RETURN p.name")), nullptr);
  // A default-constructed PackedResult must read exactly as an empty native result in every form.
  EXPECT_EQ(all_forms(PackedResult{}), all_forms(ValidationResult{}));
}

}  // namespace
