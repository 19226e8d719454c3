#include "validator/semantic/functions.h"

#include <algorithm>
#include <array>
#include <string>

#include "text/unicode.h"
#include "validator/semantic/bytes.h"

namespace tovrel::validator {

namespace {

constexpr std::optional<std::uint8_t> kNoMax = std::nullopt;

constexpr KnownFunction fixed(std::string_view n, std::uint8_t k) { return {n, k, k, false, false}; }
constexpr KnownFunction range(std::string_view n, std::uint8_t lo, std::uint8_t hi) {
  return {n, lo, hi, false, false};
}
constexpr KnownFunction aggregate(std::string_view n, std::uint8_t k, bool numeric) {
  return {n, k, k, true, numeric};
}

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
};
static_assert(kFunctions.size() == 73);

constexpr std::size_t longest_name() {
  std::size_t n = 0;
  for (const KnownFunction& f : kFunctions) n = f.name.size() > n ? f.name.size() : n;
  return n;
}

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
  constexpr std::size_t kMax = longest_name();
  char buf[kMax];
  if (name.size() <= kMax) {
    unsigned seen = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      seen |= static_cast<unsigned char>(c);
      buf[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (!(seen & 0x80)) return find_lower(std::string_view(buf, name.size()));
  } else if (std::all_of(name.begin(), name.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return nullptr;  // an ASCII name longer than every known one
  }
  std::string lower = text::to_lower(name);
  return find_lower(lower);
}

}  // namespace tovrel::validator
