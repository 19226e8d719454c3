// The schema's text forms on a schema of realistic size: JSON writing and
// reading, the three prompt renderings, and the debug escaper.
//
//   bench_schema_forms [labels] [seconds-per-measure]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "schema/schema.h"
#include "schema/schema_forms.h"
#include "text/escape.h"
#include "text/unicode.h"

using namespace tovrel;
using Clock = std::chrono::steady_clock;

namespace {

// Every timed call adds its result here; the write to a volatile keeps the compiler from dropping
// the call that produced it.
volatile std::size_t g_sink = 0;
void sink(std::size_t v) { g_sink = g_sink + v; }

// Makes one untimed call, then repeats calls until at least `seconds` have passed, and returns the
// mean microseconds per call. The loop always runs at least once, so zero seconds still yields one
// timed call; 0.5 s over 25000 calls gives 20.
template <class F>
double us_per_call(double seconds, F&& f) {
  f();
  std::size_t calls = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    f();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed * 1e6 / double(calls);
}

}  // namespace

int main(int argc, char** argv) {
  const int labels = argc > 1 ? std::atoi(argv[1]) : 50;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 0.5;
  Schema s;
  for (int i = 0; i < labels; ++i) {
    auto& props = s.nodes["Label_" + std::to_string(i) + "_Caf\xC3\xA9"];
    for (int j = 0; j < 12; ++j) props.insert("property_" + std::to_string(j));
    auto& rel = s.relationships["REL_" + std::to_string(i)];
    rel.source = "Label_" + std::to_string(i);
    // The modulo wraps the last target back to the first label, so with 50 labels REL_49 points at
    // Label_0.
    rel.target = "Label_" + std::to_string((i + 1) % labels);
    rel.properties = {"since", "weight"};
  }
  const std::string json = schema_to_json(s);
  std::printf("schema: %d labels, %d types, JSON %zu bytes\n", labels, labels, json.size());

  auto report = [&](const char* name, double us, std::size_t bytes) {
    // Bytes per microsecond equals megabytes per second, so 10000 bytes at 20 us/call prints 500.
    std::printf("%-22s %10.2f us/call  %8.1f MB/s\n", name, us, double(bytes) / us);
  };
  // The byte count is the size of the text written or read, taken once outside the timed loop.
  report("to_json", us_per_call(seconds, [&] { sink(schema_to_json(s).size()); }), json.size());
  report("from_json", us_per_call(seconds, [&] { sink(schema_from_json(json).ok()); }),
         json.size());
  const std::string prompt = schema_to_prompt(s);
  report("to_prompt", us_per_call(seconds, [&] { sink(schema_to_prompt(s).size()); }),
         prompt.size());
  const std::string md = schema_to_markdown(s);
  report("to_markdown", us_per_call(seconds, [&] { sink(schema_to_markdown(s).size()); }),
         md.size());
  const std::string cy = schema_to_cypher_context(s);
  report("to_cypher_context",
         us_per_call(seconds, [&] { sink(schema_to_cypher_context(s).size()); }), cy.size());
  report("repr (debug escaper)", us_per_call(seconds, [&] { sink(schema_repr(s).size()); }),
         schema_repr(s).size());
  // The literal is split so the hex escape before it cannot absorb the following 'e', which is
  // itself a hex digit.
  const std::string mixed =
      "Stra\xC3\x9F"
      "e \xC4\xB0stanbul \xCE\xA3\xCE\x99\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3 Person_Name";
  report("to_lower (mixed)", us_per_call(seconds, [&] { sink(text::to_lower(mixed).size()); }),
         mixed.size());
  return 0;
}
