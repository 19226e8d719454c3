// The pieces of a finding, each timed alone on the names of real schemas and
// queries: the "did you mean" search for misspelt labels, types and property
// keys, the known-function look-up, the filling of a message template and
// the schema index's look-ups.
//
//   bench_findings --schema FILE --corpus FILE [--schema FILE --corpus FILE ...] [--seconds S]
//
// Prints "key value" lines, in nanoseconds per look-up:
//   suggest.label_ns      a misspelt label or type against the schema's
//                         labels or types, as an unknown label is searched
//   suggest.property_ns   a misspelt key against one label's or type's keys
//   suggest.miss_ns       a word close to no name, against the labels
//   function.find_ns      each function name the corpora call, as written
//   message.format_ns     each code's message filled with a schema's names
//   index.lookup_ns       a label, type or key looked up in the schema index,
//                         as declared or misspelt (as the checks look up what
//                         a query writes)
// The misspellings are made from every name of each schema: a byte dropped,
// a byte changed, two bytes swapped, the name in other capitals.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "corpus_sets.h"
#include "diagnostics/diagnostics.h"
#include "validator/semantic/functions.h"
#include "validator/semantic/schema_index.h"

namespace {

// A word to search for and the names it is searched among.
struct Search {
  std::string word;
  std::span<const std::string_view> candidates;
};

// A byte dropped, a byte changed, two bytes swapped, other capitals.
std::vector<std::string> misspellings(std::string_view name) {
  std::vector<std::string> out;
  const std::string n(name);
  if (n.size() >= 2) {
    std::string dropped = n;
    dropped.erase(dropped.size() / 2, 1);
    out.push_back(dropped);
    std::string swapped = n;
    std::swap(swapped[swapped.size() / 2 - 1], swapped[swapped.size() / 2]);
    if (swapped != n) out.push_back(swapped);
  }
  if (!n.empty()) {
    std::string changed = n;
    changed[changed.size() - 1] = changed.back() == 'x' ? 'y' : 'x';
    out.push_back(changed);
  }
  std::string cased = n;
  bool differs = false;
  for (char& c : cased) {
    const char before = c;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    differs |= c != before;
  }
  if (differs) out.push_back(cased);
  return out;
}

// The names written before a '(' in `text`, dotted ones whole: the calls of
// the query, with a few keywords that take a parenthesis among them.
void called_names(std::string_view text, std::vector<std::string>& out) {
  const auto word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '(' || i == 0 || !word(text[i - 1])) continue;
    std::size_t b = i;
    while (b > 0 && word(text[b - 1])) --b;
    if (text[b] >= '0' && text[b] <= '9') continue;
    out.emplace_back(text.substr(b, i - b));
  }
}

template <class T>
void keep(T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

double ns_per_search(const std::vector<Search>& searches, double seconds) {
  auto text_of = [](const Search& s) -> const std::string& { return s.word; };
  auto run = [](const Search& s) {
    auto best = tovrel::closest_match(s.word, s.candidates);
    keep(best);
  };
  return tovrel::bench::measure_items(searches, seconds, text_of, run).us_per_query * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> sets;
  double seconds = 1.0;
  if (!tovrel::bench::read_corpus_args(argc, argv, "bench_findings", sets, seconds)) {
    return 2;
  }
  tovrel::bench::CorpusSets corpora;
  if (!tovrel::bench::load_corpus_sets(sets, corpora)) return 1;

  std::vector<Search> labels, properties, misses;
  // A look-up: a label (owner null, is_type false), a type, or a key of
  // `owner`.
  struct Lookup {
    const tovrel::validator::SchemaIndex* index;
    const tovrel::validator::SchemaIndex::Owner* owner;
    bool is_type;
    std::string name;
  };
  std::vector<Lookup> lookups;
  for (const auto& v : corpora.validators) {
    const tovrel::validator::SchemaIndex& index = v->index();
    for (auto names : {index.node_labels(), index.rel_types()}) {
      for (std::string_view name : names) {
        const bool is_type = names.data() != index.node_labels().data();
        lookups.push_back({&index, nullptr, is_type, std::string(name)});
        for (std::string& w : misspellings(name)) {
          lookups.push_back({&index, nullptr, is_type, w});
          labels.push_back({std::move(w), names});
        }
        const tovrel::validator::SchemaIndex::Owner* owner =
            is_type ? index.rel(name) : index.node(name);
        const auto keys = index.properties(*owner);
        for (std::string_view key : keys) {
          lookups.push_back({&index, owner, false, std::string(key)});
          for (std::string& w : misspellings(key)) {
            lookups.push_back({&index, owner, false, w});
            properties.push_back({std::move(w), keys});
          }
        }
      }
    }
    for (const char* w : {"Xyzzy", "Qwertyuiop", "Zq", "ThingThatIsNotThere"}) {
      misses.push_back({w, index.node_labels()});
    }
  }
  std::vector<std::string> calls;
  for (const auto& it : corpora.items) called_names(it.text, calls);
  if (labels.empty() || properties.empty() || calls.empty()) {
    std::fprintf(stderr, "the schemas or corpora hold no names to look up\n");
    return 1;
  }

  std::printf("suggest.label_words %zu\n", labels.size());
  std::printf("suggest.label_ns %.2f\n", ns_per_search(labels, seconds));
  std::printf("suggest.property_words %zu\n", properties.size());
  std::printf("suggest.property_ns %.2f\n", ns_per_search(properties, seconds));
  std::printf("suggest.miss_ns %.2f\n", ns_per_search(misses, seconds));
  std::printf("function.names %zu\n", calls.size());
  auto text_of = [](const std::string& s) -> const std::string& { return s; };
  auto find = [](const std::string& name) {
    auto f = tovrel::validator::find_function(name);
    keep(f);
  };
  std::printf("function.find_ns %.2f\n",
              tovrel::bench::measure_items(calls, seconds, text_of, find).us_per_query * 1e3);

  // Every code, its holes filled with a label, a key, a suggestion suffix
  // and a count, whatever the code takes.
  struct Message {
    tovrel::DiagnosticCode code;
    std::string label, key;
  };
  std::vector<Message> messages;
  for (const auto& v : corpora.validators) {
    const auto labels = v->index().node_labels();
    for (std::size_t c = 0; c < tovrel::kDiagnosticCodeCount; ++c) {
      const std::string_view label = labels.empty() ? "Person" : labels[c % labels.size()];
      messages.push_back({static_cast<tovrel::DiagnosticCode>(c), std::string(label), "name"});
    }
  }
  auto code_text = [](const Message& m) -> std::string_view {
    return tovrel::diagnostic_info(m.code).code;
  };
  auto format = [](const Message& m) {
    std::string text =
        tovrel::format_message(m.code, {m.key, m.label, ", did you mean :Person?", "3"});
    keep(text);
  };
  std::printf(
      "message.format_ns %.2f\n",
      tovrel::bench::measure_items(messages, seconds, code_text, format).us_per_query * 1e3);

  std::printf("index.lookups %zu\n", lookups.size());
  auto name_of = [](const Lookup& l) -> const std::string& { return l.name; };
  auto look_up = [](const Lookup& l) {
    bool found = l.owner ? l.index->has_property(*l.owner, l.name)
                         : (l.is_type ? l.index->rel(l.name) : l.index->node(l.name)) != nullptr;
    keep(found);
  };
  std::printf("index.lookup_ns %.2f\n",
              tovrel::bench::measure_items(lookups, seconds, name_of, look_up).us_per_query * 1e3);
  return 0;
}
