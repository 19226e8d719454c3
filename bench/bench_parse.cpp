// Parse benchmark over the query corpus, plus the measurements behind the
// parser's two limits.
//
//   bench_parse [corpus-file]   time CypherParser::parse: microseconds per query
//                               by size class, and MB/s over the whole corpus
//   bench_parse --work          rule invocations per byte over the corpus,
//                               against the work budget
//   bench_parse --stack         stack used by a parse nested to the depth
//                               bound, for several nesting forms
//   bench_parse --shapes        milliseconds per KB of hostile texts of 4 KB,
//                               64 KB and 1 MB: one line per shape and size,
//                               "shape size ms_per_kb outcome"
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "grammar/cypher_parser.h"
#include "grammar/grammar.h"
#include "peg/matcher.h"

using namespace tovrel::parser;
using tovrel::bench::cpu_seconds;
using tovrel::bench::read_corpus;

namespace {

// Fastest over runs of the CPU time to parse every query once.
double time_parses(const std::vector<const std::string*>& qs, int runs, int reps) {
  // Each entry is the CPU time of one pass over qs in one run: the run's total time divided by
  // reps.
  std::vector<double> times;
  // The node counts are summed and tested once after the loops, so every parse's result is used
  // and the parses cannot be left out.
  std::size_t sink = 0;
  for (int r = 0; r < runs; ++r) {
    const double t0 = cpu_seconds();
    // Repeating the pass reps times makes a small set last long enough for the thread clock to
    // measure it, and dividing by reps below brings it back to one pass.
    for (int k = 0; k < reps; ++k)
      for (const std::string* q : qs) {
        auto res = CypherParser::parse(Rule::cypher, *q);
        sink += res.ok() ? res->nodes().size() : 1;
      }
    times.push_back((cpu_seconds() - t0) / reps);
  }
  if (sink == 42) std::puts("");
  // The minimum is kept, not the mean, because the fastest run is the one least slowed by anything
  // else on the machine.
  return *std::min_element(times.begin(), times.end());
}

int bench(const std::vector<std::string>& corpus) {
  std::size_t bytes = 0;
  // Every query must parse before any timing, since the table reports valid parses; the first one
  // that fails is printed and ends the bench with 1.
  for (const auto& q : corpus) {
    bytes += q.size();
    if (!CypherParser::parse(Rule::cypher, q).ok()) {
      std::fprintf(stderr, "corpus query does not parse:\n%s\n", q.c_str());
      return 1;
    }
  }
  // Classes are half-open ranges [lo, hi), and 150-250 lies inside 100-400, so those queries are
  // timed in both rows.
  struct Class {
    const char* name;
    std::size_t lo, hi;
  } classes[] = {{"< 100 bytes", 0, 100},
                 {"100-400 bytes", 100, 400},
                 {"150-250 bytes", 150, 250},
                 {">= 400 bytes", 400, 1u << 30}};
  std::printf("%-16s %8s %10s %12s %10s\n", "queries", "count", "avg bytes", "us/query", "MB/s");
  for (const Class& c : classes) {
    std::vector<const std::string*> qs;
    std::size_t b = 0;
    for (const auto& q : corpus)
      if (q.size() >= c.lo && q.size() < c.hi) qs.push_back(&q), b += q.size();
    // A class with no queries prints no row, which also keeps the divisions below off zero.
    if (qs.empty()) continue;
    // Each run makes about 20000 parses: 500 queries give 40 reps, while a class of more than
    // 20000 queries gives 0, which the max raises to 1.
    double t = time_parses(qs, 15, std::max<int>(1, 20000 / static_cast<int>(qs.size())));
    // t is seconds per pass, so t / count * 1e6 is microseconds per query and b / t / 1e6 is MB/s;
    // for example, 400 bytes in 0.0002 s gives 2.0 MB/s.
    std::printf("%-16s %8zu %10.0f %12.2f %10.1f\n", c.name, qs.size(), double(b) / qs.size(),
                t / qs.size() * 1e6, b / t / 1e6);
  }
  std::vector<const std::string*> all;
  for (const auto& q : corpus) all.push_back(&q);
  double t = time_parses(all, 15, std::max<int>(1, 20000 / static_cast<int>(all.size())));
  std::printf("%-16s %8zu %10.0f %12.2f %10.1f\n", "all", all.size(), double(bytes) / all.size(),
              t / all.size() * 1e6, bytes / t / 1e6);

  // Failing parses run twice (the second time recording the attempted rules).
  std::vector<std::string> broken;
  // Each corpus query gets " )" appended, and these texts make up the row labelled failing below.
  for (const auto& q : corpus) broken.push_back(q + " )");
  std::vector<const std::string*> bq;
  for (const auto& q : broken) bq.push_back(&q);
  // This row uses fewer runs and a budget of 5000 parses per run, since each failing parse costs
  // two passes.
  double tb = time_parses(bq, 7, std::max<int>(1, 5000 / static_cast<int>(bq.size())));
  // No byte count and no MB/s are printed for this row.
  std::printf("%-16s %8zu %10s %12.2f\n", "failing (all+\" )\")", bq.size(), "",
              tb / bq.size() * 1e6);
  return 0;
}

int work(const std::vector<std::string>& corpus) {
  double worst = 0, sum = 0;
  std::uint64_t worst_work = 0;
  std::size_t worst_len = 0;
  for (const auto& q : corpus) {
    // The matcher runs the cypher rule with the depth bound and with its second limit at
    // UINT64_MAX, far above any budget printed below; e.work() is the count reported as rule
    // invocations.
    CypherMatcher e(grammar(), q, {kMaxRuleDepth, UINT64_MAX}, true);
    e.run(Rule::cypher);
    double per_byte = double(e.work()) / q.size();
    sum += per_byte;
    // The worst query is the one with the most work per byte, and its work and length are kept for
    // the budget line.
    if (per_byte > worst) worst = per_byte, worst_work = e.work(), worst_len = q.size();
  }
  std::printf("rule invocations per byte: mean %.1f, max %.1f (%llu invocations for %zu bytes)\n",
              sum / corpus.size(), worst, static_cast<unsigned long long>(worst_work), worst_len);
  // A text of n bytes gets a budget of kWorkBase + kWorkPerByte * n; the printed figure is that
  // budget over the worst query's work, so a budget ten times that work prints 1/10.
  std::printf("budget: %llu per byte + %llu; worst query uses 1/%.0f of its budget\n",
              static_cast<unsigned long long>(kWorkPerByte),
              static_cast<unsigned long long>(kWorkBase),
              double(kWorkBase + kWorkPerByte * worst_len) / worst_work);
  // Ranked by work per byte, the worst query need not have the smallest ratio, because the fixed
  // kWorkBase gives short texts more room per byte; this second pass finds the smallest ratio over
  // all queries.
  double least_margin = 1e300;
  for (const auto& q : corpus) {
    CypherMatcher e(grammar(), q, {kMaxRuleDepth, UINT64_MAX}, true);
    e.run(Rule::cypher);
    least_margin = std::min(least_margin, double(kWorkBase + kWorkPerByte * q.size()) / e.work());
  }
  std::printf("smallest budget/work ratio over the corpus: %.0f\n", least_margin);
  return 0;
}

struct StackProbe {
  const std::string* text;
  std::size_t used = 0;
  bool limited = false;
};

constexpr unsigned char kFill = 0xA5;

int stack() {
  // The parse gets a 64 MiB stack of its own, far above the 2048 KiB worker stack, so a parse to
  // the depth bound stays inside it and all of its use is seen.
  const std::size_t size = 64u << 20;
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return 1;
  struct Form {
    const char* name;
    std::string open, inner, close, prefix;
  } forms[] = {
      {"parentheses", "(", "1", ")", "RETURN "},
      {"lists", "[", "", "]", "RETURN "},
      {"maps", "{a: ", "1", "}", "RETURN "},
      {"case", "CASE WHEN true THEN ", "1", " END", "RETURN "},
      {"call subqueries", "CALL { ", "RETURN 1", " }", ""},
      {"exists", "EXISTS { (a {x: ", "1", "}) }", "RETURN "},
      {"function calls", "f(", "1", ")", "RETURN "},
      {"node properties", "[(a {x: ", "1", "})-->() | 1]", "RETURN "},
  };
  std::printf("depth bound %u rule invocations; stack used at the bound:\n", kMaxRuleDepth);
  std::size_t worst = 0;
  // Each form is nested 100000 levels deep, far past the depth bound; the limited flag shows
  // whether the parse stopped at the bound.
  for (const Form& f : forms) {
    std::string q = f.prefix;
    for (int i = 0; i < 100000; ++i) q += f.open;
    q += f.inner;
    for (int i = 0; i < 100000; ++i) q += f.close;
    // The mapping is refilled before each form so that one form's stack use does not show in the
    // next.
    std::memset(mem, kFill, size);
    StackProbe probe{&q};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The thread runs the parse on the filled mapping, so every stack byte it writes changes the
    // pattern.
    pthread_attr_setstack(&attr, mem, size);
    pthread_t th;
    pthread_create(
        &th, &attr,
        [](void* arg) -> void* {
          auto* p = static_cast<StackProbe*>(arg);
          auto r = CypherParser::parse(Rule::cypher, *p->text);
          // limited is true only for a failure that carries a limit message; a form that parses,
          // or fails some other way, is marked "[no limit reached]".
          p->limited = !r.ok() && !r.error().limit_message.empty();
          return nullptr;
        },
        &probe);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
    const auto* base = static_cast<const unsigned char*>(mem);
    // On the usual Linux targets the stack grows down from the top of the mapping, so the run of
    // untouched fill bytes from its low end was never used, and size minus that run is the stack
    // used.
    std::size_t untouched = 0;
    while (untouched < size && base[untouched] == kFill) ++untouched;
    probe.used = size - untouched;
    worst = std::max(worst, probe.used);
    std::printf("  %-16s %8zu KiB (%zu bytes per rule level)%s\n", f.name, probe.used >> 10,
                probe.used / kMaxRuleDepth, probe.limited ? "" : "  [no limit reached]");
  }
  std::printf("worst: %zu KiB of a 2048 KiB worker stack\n", worst >> 10);
  munmap(mem, size);
  return 0;
}

// Hostile texts of about `size` bytes. A nesting form is written `depth`
// levels deep; unpadded, such units are added up until the size is reached;
// padded, one unit holds the rest of the size as blanks or comments in its
// innermost level.
struct Shape {
  const char* name;
  // inner sits at the innermost level of a unit, and joint links units in the unpadded form.
  std::string prefix, open, inner, close, joint;
};

const Shape kNested[] = {
    {"nested COUNT", "RETURN ", "COUNT { MATCH (n) WHERE ", "1", " RETURN 1 }", " + "},
    {"nested EXISTS", "MATCH (a) WHERE ", "EXISTS { (a)-->(b {x: ", "1", "}) }", " AND "},
    {"nested COLLECT", "RETURN ", "COLLECT { MATCH (n) WHERE ", "true", " RETURN n }", " + "},
    {"nested CALL", "", "CALL { ", "RETURN 1", " } ", "UNION ALL "},
    {"nested list comprehensions", "RETURN ", "[x IN ", "[1]", " | x]", " + "},
};

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string shaped(const Shape& f, std::size_t depth, std::size_t size, const char* pad) {
  // open and close are the form's opening and closing parts repeated depth times, so one unit is
  // open, inner, close.
  const std::string open = repeat(f.open, depth), close = repeat(f.close, depth);
  if (pad == nullptr) {
    std::string q = f.prefix + open + f.inner + close;
    // A unit is added only while the joint and a whole unit still fit, so the text never exceeds
    // size unless its first unit already does.
    while (q.size() + f.joint.size() + open.size() + f.inner.size() + close.size() <= size)
      q += f.joint + open + f.inner + close;
    return q;
  }
  std::string q = f.prefix + open + f.inner;
  // rest is the room the size leaves between the innermost text and the closing parts, and it is 0
  // when the unit alone reaches the size.
  const std::size_t rest = size > q.size() + close.size() ? size - q.size() - close.size() : 0;
  std::string padding;
  const std::string unit = pad;
  while (padding.size() + unit.size() <= rest) padding += unit;
  // Whole pad units go in first and blanks make up the remainder: with an 8-byte pad and 21 bytes
  // of rest, that is two units and 5 blanks.
  padding.resize(rest, ' ');
  return q + padding + close;
}

// Texts of other forms a hostile user might try.
std::vector<std::pair<std::string, std::string>> other_shapes(std::size_t size) {
  // fill appends unit to head while the text plus tail still fits within size, then adds tail;
  // head and tail always stay whole, so the result exceeds size if they alone do.
  auto fill = [&](std::string head, std::string_view unit, std::string tail = "") {
    while (head.size() + unit.size() + tail.size() <= size) head += unit;
    return head + tail;
  };
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("parentheses to the depth bound",
                   fill("RETURN " + repeat("(", 130) + "1" + repeat(")", 130),
                        " + " + repeat("(", 130) + "1" + repeat(")", 130)));
  // The text holds only opening parentheses, never closed, so the nesting goes on to the end of
  // the text.
  out.emplace_back("parentheses past the depth bound", fill("RETURN ", "("));
  out.emplace_back("long OR chain", fill("MATCH (n) WHERE n.x = 1", " OR n.x = 1", " RETURN n"));
  out.emplace_back("long property chain", fill("RETURN n", ".a"));
  out.emplace_back("long name", fill("RETURN ", "a"));
  out.emplace_back("many UNIONs", fill("RETURN 1", " UNION RETURN 1"));
  out.emplace_back("many reading clauses",
                   fill("", "MATCH (a)-[:R]->(b) WHERE a.x = b.y ", "RETURN a"));
  out.emplace_back("many WITH parts", fill("", "MATCH (a) WITH a ", "RETURN a"));
  out.emplace_back("reduce read again as calls",
                   fill("RETURN " + repeat("reduce(a = ", 40) + "1" + repeat(")", 40),
                        " + " + repeat("reduce(a = ", 40) + "1" + repeat(")", 40)));
  out.emplace_back("quantifiers read again as calls",
                   fill("RETURN " + repeat("all(x IN ", 40) + "[1]" + repeat(")", 40),
                        " + " + repeat("all(x IN ", 40) + "[1]" + repeat(")", 40)));
  out.emplace_back("slices of slices", fill("RETURN " + repeat("l[", 60) + "1" + repeat("..]", 60),
                                            " + " + repeat("l[", 60) + "1" + repeat("..]", 60)));
  out.emplace_back("huge comment", fill("RETURN 1 /*", " ", "*/"));
  out.emplace_back("unterminated comment", fill("RETURN 1 /*", " "));
  out.emplace_back("unterminated comments", fill("RETURN 1", " /* 1"));
  out.emplace_back("line comments", fill("RETURN 1", "//\n"));
  out.emplace_back("unterminated string", fill("RETURN '", "a"));
  out.emplace_back("unterminated strings", fill("RETURN 1", " + 'a"));
  out.emplace_back("unterminated backtick", fill("RETURN `", "a"));
  out.emplace_back("IS and blanks", fill("RETURN x IS", " "));
  out.emplace_back("blanks only", fill("", " "));
  out.emplace_back("many alternatives failing",
                   fill("RETURN ", "CASE WHEN reduce(all(shortestPath(count(exists(f(", "RETURN"));
  out.emplace_back(
      "deep lists with a late error",
      fill("RETURN " + repeat("[x IN ", 100) + "[1]" + repeat(" | x]", 99), " ", " | x"));
  // Here fill pads the innermost "1" with blanks up to size, so the whole text is longer than size
  // by the 41 nested openings and closings, and the final " RETURN (" is left unclosed.
  out.emplace_back("deep COUNT with a late error", repeat("RETURN COUNT { MATCH (n) WHERE ", 1) +
                                                       repeat("COUNT { MATCH (n) WHERE ", 40) +
                                                       fill("1", " ") + repeat(" RETURN 1 }", 40) +
                                                       " RETURN (");
  return out;
}

// Fastest of a few runs of the CPU time of one parse, in milliseconds.
double time_one(const std::string& q, std::string* outcome) {
  double best = 1e300;
  for (int r = 0; r < 3; ++r) {
    const double t0 = cpu_seconds();
    // Every run sets outcome on the same text, so the reported outcome is that of the last run.
    auto res = CypherParser::parse(Rule::cypher, q);
    best = std::min(best, cpu_seconds() - t0);
    *outcome = res.ok()                             ? "valid"
               : !res.error().limit_message.empty() ? res.error().limit_message
                                                    : "syntax error";
    // A parse that takes over 2 s is not repeated, so each of the slowest shapes costs only one
    // run.
    if (best > 2.0) break;
  }
  return best * 1e3;
}

int shapes() {
  const std::size_t sizes[] = {4u << 10, 64u << 10, 1u << 20};
  double worst = 0;
  auto report = [&](const std::string& name, const std::string& q) {
    std::string outcome;
    const double ms = time_one(q, &outcome);
    // The figure is milliseconds per KiB of text: for example, 64 KiB read in 3.2 ms gives 0.05.
    const double per_kb = ms / (double(q.size()) / 1024);
    worst = std::max(worst, per_kb);
    std::printf("%s\t%zu\t%.4f\t%s\n", name.c_str(), q.size(), per_kb, outcome.c_str());
    // Output is flushed after each line so results appear while a slow shape is still running.
    std::fflush(stdout);
  };
  for (std::size_t size : sizes) {
    for (const Shape& f : kNested) {
      // Each nested form is built at depth 20, first unpadded, then padded with blanks, then
      // padded with comments.
      report(std::string(f.name), shaped(f, 20, size, nullptr));
      report(std::string(f.name) + ", padded with blanks", shaped(f, 20, size, " "));
      report(std::string(f.name) + ", padded with comments", shaped(f, 20, size, "/* c */ "));
    }
    for (const auto& [name, q] : other_shapes(size)) report(name, q);
  }
  // The worst figure is printed in the same four columns, with 0 and - filling the size and
  // outcome.
  std::printf("worst\t0\t%.4f\t-\n", worst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string here = __FILE__;
  // This is the directory of this source file as the compiler saw its path, and it is used to find
  // the default corpus.
  here = here.substr(0, here.find_last_of('/') + 1);
  std::string mode, path = here + "../tests/corpus/valid.cypher";
  for (int i = 1; i < argc; ++i) {
    // Any argument that begins with '-' sets the mode, with the last one winning; any other
    // argument names the corpus file.
    if (argv[i][0] == '-') mode = argv[i];
    else path = argv[i];
  }
  // The --stack and --shapes modes build their own texts and never read the corpus.
  if (mode == "--stack") return stack();
  if (mode == "--shapes") return shapes();
  std::vector<std::string> corpus = read_corpus(path);
  if (corpus.empty()) {
    std::fprintf(stderr, "no queries in %s\n", path.c_str());
    return 1;
  }
  if (mode == "--work") return work(corpus);
  // Any other mode, or no mode at all, runs the timing table.
  return bench(corpus);
}
