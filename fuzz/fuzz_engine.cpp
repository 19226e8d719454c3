// The generated matcher against the table interpreter on arbitrary text: both
// must agree on the outcome, the rule tree, the work counted and where a limit
// stopped them, under the parser's own limits and under tight ones (so the
// paths that a limit cuts short are searched too); and, for a failing text, a
// recording that starts noting at the furthest failure of the first pass must
// report what a recording of every attempt does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "grammar/grammar.h"
#include "peg/matcher.h"

namespace {

using namespace tovrel::parser;

void expect_same(std::string_view text, peg::Limits limits) {
  CypherMatcher interpreted(grammar(), text, limits, false);
  CypherMatcher generated(grammar(), text, limits, false);
  const bool a = interpreted.run(Rule::cypher);
  const bool b = match_generated(generated, Rule::cypher);
  if (a != b || interpreted.work() != generated.work() ||
      interpreted.stopped() != generated.stopped() ||
      interpreted.stop_offset() != generated.stop_offset())
    __builtin_trap();
  if (!a) return;
  const auto& x = interpreted.nodes();
  const auto& y = generated.nodes();
  if (x.size() != y.size()) __builtin_trap();
  for (std::uint32_t i = 0; i < x.size(); ++i)
    if (x[i].rule != y[i].rule || x[i].start != y[i].start || x[i].end != y[i].end ||
        x[i].next != y[i].next)
      __builtin_trap();
}

void expect_same_recording(std::string_view text, peg::Limits limits) {
  CypherMatcher first(grammar(), text, limits, false);
  if (match_generated(first, Rule::cypher) || first.stopped() != peg::Stop::None) return;
  CypherMatcher everything(grammar(), text, limits, true);
  if (everything.run(Rule::cypher)) __builtin_trap();
  CypherMatcher noted(grammar(), text, limits, true);
  noted.note_from(first.furthest_noted());
  if (match_generated(noted, Rule::cypher)) __builtin_trap();
  if (everything.stopped() != peg::Stop::None || noted.stopped() != peg::Stop::None) return;
  if (first.furthest_noted() > everything.attempt_offset() ||
      noted.attempt_offset() != everything.attempt_offset() ||
      noted.positive() != everything.positive() || noted.negative() != everything.negative())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > tovrel::fuzz::kMaxInput) return -1;
  // The first two bytes choose the tight limits; the rest is the text.
  const std::uint32_t depth = 1 + data[0] % 64;
  const std::uint64_t work = 1 + std::uint64_t{data[1]} * 16;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  expect_same(text, {kMaxRuleDepth, kWorkBase + kWorkPerByte * text.size()});
  expect_same(text, {depth, UINT64_MAX});
  expect_same(text, {kMaxRuleDepth, work});
  expect_same_recording(text, {kMaxRuleDepth, kWorkBase + kWorkPerByte * text.size()});
  return 0;
}
