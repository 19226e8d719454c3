#pragma once
// Corpora given on a benchmark's command line as pairs of a schema file and a
// corpus file: one validator per schema, and every query with its validator.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "schema/schema.h"
#include "schema/schema_forms.h"
#include "validator/tovrel.h"

namespace tovrel::bench {

struct Item {
  const validator::Tovrel* validator;
  std::string text;
};

struct CorpusSets {
  std::vector<std::unique_ptr<validator::Tovrel>> validators;
  std::vector<Item> items;
};

// Reads each (schema file, corpus file) pair; false, with the reason on
// stderr, when a schema does not load or the corpora hold no query.
inline bool load_corpus_sets(const std::vector<std::pair<std::string, std::string>>& sets,
                             CorpusSets& out) {
  for (const auto& [schema_file, corpus_file] : sets) {
    auto schema = schema_from_json(read_file(schema_file));
    if (!schema) {
      std::fprintf(stderr, "%s: %s\n", schema_file.c_str(), schema.error().c_str());
      return false;
    }
    out.validators.push_back(std::make_unique<validator::Tovrel>(std::move(*schema)));
    for (auto& q : read_corpus(corpus_file))
      out.items.push_back({out.validators.back().get(), std::move(q)});
  }
  if (out.items.empty()) {
    std::fprintf(stderr, "no queries in the corpora\n");
    return false;
  }
  return true;
}

// Reads "--schema FILE --corpus FILE" pairs (a corpus goes with the schema
// named last before it) and "--seconds S"; false, with the usage of
// `program` on stderr, on any other option or when no pair is given.
inline bool read_corpus_args(int argc, char** argv, const char* program,
                             std::vector<std::pair<std::string, std::string>>& sets,
                             double& seconds) {
  std::string schema_path;
  bool usage = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view opt = argv[i];
    if (opt == "--schema") schema_path = argv[i + 1];
    else if (opt == "--corpus" && !schema_path.empty()) sets.emplace_back(schema_path, argv[i + 1]);
    else if (opt == "--seconds") seconds = std::atof(argv[i + 1]);
    else usage = true;
  }
  if (usage || sets.empty()) {
    std::fprintf(
        stderr,
        "usage: %s --schema FILE --corpus FILE [--schema FILE --corpus FILE ...] [--seconds S]\n",
        program);
    return false;
  }
  return true;
}

}  // namespace tovrel::bench
