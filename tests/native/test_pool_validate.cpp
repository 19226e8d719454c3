// Validation of the query corpora on the worker pool: every result equals the
// one-by-one result on the calling thread, with many queries in flight at
// once on one shared validator (run under ThreadSanitizer this also looks for
// shared state in the parser and the validator).

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/corpus_reader.h"
#include "support/corpus_schema.h"
#include "pool/pool.h"
#include "validator/tovrel.h"

using tovrel::pool::parallel_map;
using tovrel::pool::WorkerPool;
using tovrel::validator::Tovrel;
using tovrel::validator::ValidationResult;

namespace {

// Everything a result holds, as one comparable text.
std::string dump(const ValidationResult& r) {
  std::string out = r.is_valid() ? "valid\n" : "invalid\n";
  using tovrel::validator::MessageList;
  for (MessageList list : {MessageList::Errors, MessageList::SyntaxErrors,
                           MessageList::SemanticErrors, MessageList::Warnings}) {
    for (const std::string& s : r.messages(list)) out += s + "\n";
    out += "--\n";
  }
  for (const auto& d : r.diagnostics) {
    out += std::string(tovrel::code_text(d.code)) + " " + d.message;
    if (d.suggestion) out += " [" + d.suggestion->original + "->" + d.suggestion->replacement + "]";
    if (d.position)
      out += " @" + std::to_string(d.position->line) + ":" + std::to_string(d.position->column);
    out += "\n";
  }
  out += r.fixed_query ? "fixed: " + *r.fixed_query : "no fix";
  return out;
}

std::vector<std::string> corpus() {
  std::vector<std::string> qs = tovrel::corpus::read_entries("valid.cypher");
  for (auto& b : tovrel::corpus::read_broken()) qs.push_back(b.query);
  // Misspellings and wrong directions over the same texts.
  const std::size_t base = qs.size();
  for (std::size_t i = 0; i < base; ++i) {
    std::string q = qs[i];
    for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"Person", "Persn"},
                            {"title", "titel"}, {"ACTED_IN", "ACTD_IN"}}) {
      if (std::size_t at = q.find(from); at != std::string::npos) q.replace(at, from.size(), to);
    }
    qs.push_back(std::move(q));
  }
  qs.push_back("");
  qs.push_back("MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN p");
  return qs;
}

}  // namespace

TEST(PoolValidate, CorpusOnWorkersEqualsOneByOne) {
  const Tovrel v(tovrel::corpus::movies_and_users_schema());
  const std::vector<std::string> qs = corpus();
  ASSERT_GT(qs.size(), 100u);
  std::vector<std::string> want;
  for (const std::string& q : qs) want.push_back(dump(v.validate(q)));

  // Each query many times over, so that the same texts run side by side.
  std::vector<std::string_view> batch;
  for (int round = 0; round < 6; ++round)
    for (const std::string& q : qs) batch.push_back(q);
  WorkerPool pool(4);
  auto results = parallel_map<ValidationResult>(
      pool, std::span<const std::string_view>(batch), [&](std::string_view q) { return v.validate(q); });
  ASSERT_EQ(results.size(), batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i)
    ASSERT_EQ(dump(results[i]), want[i % qs.size()]) << batch[i];
}
