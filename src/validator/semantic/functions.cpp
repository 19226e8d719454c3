// The table of known functions (name, arity, aggregate or not) and its
// case-insensitive look-up.

#include "functions.h"

#include <algorithm>
#include <array>
#include <string>

#include "bytes.h"
#include "text/ascii.h"
#include "text/unicode.h"

namespace tovrel::validator {

namespace {

constexpr std::optional<std::uint8_t> kNoMax = std::nullopt;

constexpr KnownFunction fixed(std::string_view n, std::uint8_t k) {
  return {n, k, k, false, false};
}
constexpr KnownFunction range(std::string_view n, std::uint8_t lo, std::uint8_t hi) {
  return {n, lo, hi, false, false};
}
constexpr KnownFunction aggregate(std::string_view n, std::uint8_t k, bool numeric) {
  return {n, k, k, true, numeric};
}

// One row a function, grouped by what the functions work on: the rows are
// alike in shape because they are data, and stay written out one by one.
constexpr std::array kFunctions = {
    // Aggregates.
    aggregate("count", 1, false),
    aggregate("collect", 1, false),
    aggregate("sum", 1, true),
    aggregate("avg", 1, true),
    aggregate("min", 1, false),
    aggregate("max", 1, false),
    aggregate("stdev", 1, true),
    aggregate("stdevp", 1, true),
    aggregate("percentilecont", 2, true),
    aggregate("percentiledisc", 2, true),
    // Strings.
    fixed("tolower", 1),
    fixed("toupper", 1),
    fixed("trim", 1),
    fixed("ltrim", 1),
    fixed("rtrim", 1),
    fixed("replace", 3),
    range("substring", 2, 3),
    fixed("left", 2),
    fixed("right", 2),
    fixed("split", 2),
    fixed("reverse", 1),
    fixed("tostring", 1),
    // Numbers.
    fixed("abs", 1),
    fixed("ceil", 1),
    fixed("floor", 1),
    range("round", 1, 2),
    fixed("sign", 1),
    fixed("rand", 0),
    fixed("tointeger", 1),
    fixed("tofloat", 1),
    fixed("sqrt", 1),
    fixed("log", 1),
    fixed("log10", 1),
    fixed("exp", 1),
    fixed("e", 0),
    fixed("pi", 0),
    fixed("sin", 1),
    fixed("cos", 1),
    fixed("tan", 1),
    fixed("asin", 1),
    fixed("acos", 1),
    fixed("atan", 1),
    fixed("atan2", 2),
    fixed("radians", 1),
    fixed("degrees", 1),
    // Lists, graph elements and paths.
    fixed("size", 1),
    fixed("head", 1),
    fixed("tail", 1),
    fixed("last", 1),
    range("range", 2, 3),
    fixed("keys", 1),
    fixed("labels", 1),
    fixed("nodes", 1),
    fixed("relationships", 1),
    fixed("properties", 1),
    fixed("type", 1),
    fixed("id", 1),
    fixed("elementid", 1),
    fixed("startnode", 1),
    fixed("endnode", 1),
    // Temporal and spatial values.
    range("date", 0, 1),
    range("datetime", 0, 1),
    range("time", 0, 1),
    range("localtime", 0, 1),
    range("localdatetime", 0, 1),
    fixed("duration", 1),
    fixed("point", 1),
    fixed("distance", 2),
    // Miscellaneous.
    KnownFunction{"coalesce", 1, kNoMax, false, false},
    fixed("randomuuid", 0),
    fixed("timestamp", 0),
    fixed("toboolean", 1),
    fixed("exists", 1),
    // Further Cypher 5 built-ins. Scalars and predicates.
    fixed("length", 1),
    fixed("isempty", 1),
    fixed("isnan", 1),
    fixed("valuetype", 1),
    fixed("char_length", 1),
    fixed("character_length", 1),
    fixed("tobooleanornull", 1),
    fixed("tointegerornull", 1),
    fixed("tofloatornull", 1),
    fixed("tostringornull", 1),
    fixed("tobooleanlist", 1),
    fixed("tointegerlist", 1),
    fixed("tofloatlist", 1),
    fixed("tostringlist", 1),
    // Strings.
    range("btrim", 1, 2),
    fixed("lower", 1),
    fixed("upper", 1),
    range("normalize", 1, 2),
    // Numbers.
    fixed("cot", 1),
    fixed("haversin", 1),
    // Temporal values: the clocks and truncation of each type.
    range("date.realtime", 0, 1),
    range("date.statement", 0, 1),
    range("date.transaction", 0, 1),
    range("date.truncate", 2, 3),
    range("datetime.realtime", 0, 1),
    range("datetime.statement", 0, 1),
    range("datetime.transaction", 0, 1),
    range("datetime.truncate", 2, 3),
    fixed("datetime.fromepoch", 2),
    fixed("datetime.fromepochmillis", 1),
    range("localdatetime.realtime", 0, 1),
    range("localdatetime.statement", 0, 1),
    range("localdatetime.transaction", 0, 1),
    range("localdatetime.truncate", 2, 3),
    range("localtime.realtime", 0, 1),
    range("localtime.statement", 0, 1),
    range("localtime.transaction", 0, 1),
    range("localtime.truncate", 2, 3),
    range("time.realtime", 0, 1),
    range("time.statement", 0, 1),
    range("time.transaction", 0, 1),
    range("time.truncate", 2, 3),
    fixed("duration.between", 2),
    fixed("duration.indays", 2),
    fixed("duration.inmonths", 2),
    fixed("duration.inseconds", 2),
    // Spatial values and vectors.
    fixed("point.distance", 2),
    fixed("point.withinbbox", 3),
    fixed("vector.similarity.cosine", 2),
    fixed("vector.similarity.euclidean", 2),
    // Graphs and databases.
    fixed("db.namefromelementid", 1),
    fixed("graph.names", 0),
    fixed("graph.propertiesbyname", 1),
    fixed("graph.byname", 1),
    fixed("graph.byelementid", 1),
};
static_assert(kFunctions.size() == 128);

constexpr std::size_t longest_name() {
  std::size_t n = 0;
  for (const KnownFunction& f : kFunctions) n = f.name.size() > n ? f.name.size() : n;
  return n;
}

// The word-load comparison rather than the library's: bench_findings'
// function.find_ns takes two thirds longer with `==`.
const KnownFunction* find_lower(std::string_view lower) {
  for (const KnownFunction& f : kFunctions) {
    if (bytes::equal(f.name, lower)) return &f;
  }
  return nullptr;
}

}  // namespace

std::span<const KnownFunction> known_functions() { return kFunctions; }

const KnownFunction* find_function(std::string_view name) {
  // ASCII names (nearly all) are lower-cased into a small buffer; for ASCII
  // the full Unicode mapping is the ASCII one. Anything else takes the full
  // mapping, which can shorten a name to one of the table's.
  // Kept for its measured gain: with the full mapping for every name,
  // bench_findings' function.find_ns takes half as long again.
  constexpr std::size_t kMax = longest_name();
  char buf[kMax];
  if (name.size() <= kMax) {
    unsigned seen = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      seen |= static_cast<unsigned char>(c);
      buf[i] = text::ascii_lower(c);
    }
    if (!(seen & 0x80)) return find_lower(std::string_view(buf, name.size()));
  } else if (text::is_ascii(name)) {
    return nullptr;  // an ASCII name longer than every known one
  }
  std::string lower = text::to_lower(name);
  return find_lower(lower);
}

}  // namespace tovrel::validator
