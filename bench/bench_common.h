#pragma once
// Pieces shared by the native benchmarks: timing loops and corpus loading.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/corpus/corpus_reader.h"

namespace tovrel::bench {

// CPU time of this thread: on a busy machine wall-clock time would also count
// the time the thread waits for a core.
inline double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Figures {
  double us_per_query;
  double mb_per_s;
};

// Runs `run_one` over every query once to warm up, then in whole rounds until
// `seconds` of this thread's CPU time are spent.
template <class F>
Figures measure(const std::vector<std::string>& queries, double seconds, F&& run_one) {
  std::size_t bytes_per_round = 0;
  for (const auto& q : queries) bytes_per_round += q.size();
  for (const auto& q : queries) run_one(q);
  std::size_t rounds = 0;
  const double start = cpu_seconds();
  double elapsed = 0;
  do {
    for (const auto& q : queries) run_one(q);
    ++rounds;
    elapsed = cpu_seconds() - start;
  } while (elapsed < seconds);
  const double n = double(rounds) * double(queries.size());
  return {elapsed * 1e6 / n, double(bytes_per_round) * double(rounds) / elapsed / 1e6};
}

// A corpus file by path (absolute, or relative to tests/corpus/), in the
// format of the test corpora.
inline std::vector<std::string> read_corpus(const std::string& path) { return corpus::read_entries(path); }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tovrel::bench
