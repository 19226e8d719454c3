// What the worker pool gives on this machine: wall-clock throughput over one
// corpus for a given number of participants, of a loop that only counts the
// tokens of each text (work that shares nothing and allocates nothing, so its
// speed-up is the most the machine allows) and of native validation.
//
//   bench_pool --workers K --schema FILE --corpus FILE [--schema FILE --corpus FILE ...] [--rounds R]
//       "key value" lines: token_qps and validate_qps (queries per second,
//       the fastest of R rounds each, the two measured in turn; a query of
//       the token loop is its text counted 8 times over), and the
//       participants the pool really has
//
// The pool is the one batch validation runs on, of K participants with the
// calling thread; run once per K and compare the rates with K = 1.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "corpus_sets.h"
#include "pool/pool.h"
#include "schema/schema.h"
#include "schema/schema_forms.h"
#include "validator/tovrel.h"

using tovrel::Schema;
using tovrel::validator::Tovrel;

namespace {

using tovrel::bench::Item;

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> sets;
  std::string schema_path;
  std::size_t workers = 0;
  int rounds = 10;
  bool usage = argc % 2 == 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view opt = argv[i];
    if (opt == "--schema") schema_path = argv[i + 1];
    else if (opt == "--corpus" && !schema_path.empty()) sets.emplace_back(schema_path, argv[i + 1]);
    else if (opt == "--workers") workers = std::strtoul(argv[i + 1], nullptr, 10);
    else if (opt == "--rounds") rounds = std::atoi(argv[i + 1]);
    else usage = true;
  }
  if (usage || sets.empty() || workers == 0 || rounds < 1) {
    std::fprintf(stderr,
                 "usage: bench_pool --workers K --schema FILE --corpus FILE [--schema FILE "
                 "--corpus FILE ...] "
                 "[--rounds R]\n");
    return 2;
  }
  tovrel::bench::CorpusSets corpora;
  if (!tovrel::bench::load_corpus_sets(sets, corpora)) return 1;
  std::vector<Item>& items = corpora.items;
  tovrel::pool::WorkerPool pool(workers);
  const std::size_t n = items.size();
  // Counting the tokens of a text is some fifteen times cheaper than
  // validating it; counting them several times over makes a job of about the
  // same length as a validation job, so waking the workers weighs the same
  // in both.
  constexpr int kTokenPasses = 8;
  // One slot per query, each on a cache line of its own, so the workers do not
  // write next to each other.
  struct alignas(64) Slot {
    std::size_t value;
  };
  std::vector<Slot> out(n);
  auto tokens = [&] {
    pool.parallel_for(n, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i)
        for (int pass = 0; pass < kTokenPasses; ++pass)
          out[i].value += tovrel::bench::count_tokens(items[i].text);
    });
  };
  auto validate = [&] {
    pool.parallel_for(n, [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        auto r = items[i].validator->validate(items[i].text);
        asm volatile("" : : "r"(&r) : "memory");
      }
    });
  };
  // Warm up: the workers start, their heaps grow to what a job needs.
  for (int k = 0; k < 3; ++k) tokens(), validate();
  double best_tokens = 1e30, best_validate = 1e30;
  for (int k = 0; k < rounds; ++k) {
    double t0 = wall_seconds();
    tokens();
    best_tokens = std::min(best_tokens, wall_seconds() - t0);
    t0 = wall_seconds();
    validate();
    best_validate = std::min(best_validate, wall_seconds() - t0);
  }
  std::printf("participants %zu\nqueries %zu\ntoken_qps %.0f\nvalidate_qps %.0f\n",
              std::min(workers, pool.workers() + 1), n, double(n) / best_tokens,
              double(n) / best_validate);
  return 0;
}
