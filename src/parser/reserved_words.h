#pragma once
// The reserved words of the grammar's keyword rule, in the order it tries
// them (upper case). A bare name may not be a reserved word.

#include <array>
#include <string_view>

namespace tovrel::parser {

inline constexpr std::array<std::string_view, 56> kReservedWords = {
    "ALL",     "AND",      "ANY",    "AS",     "ASC",      "ASCENDING", "BY",     "CALL",
    "CASE",    "CONTAINS", "COUNT",  "CREATE", "DELETE",   "DESC",      "DESCENDING",
    "DETACH",  "DISTINCT", "DO",     "DROP",   "ELSE",     "END",       "ENDS",   "EXISTS",
    "FALSE",   "FOREACH",  "FOR",    "FROM",   "IN",       "IS",        "LIMIT",  "MATCH",
    "MERGE",   "NEW",      "NONE",   "NOT",    "NULL",     "ON",        "OPTIONAL",
    "OR",      "ORDER",    "REDUCE", "REMOVE", "RETURN",   "SET",       "SINGLE", "SKIP",
    "STARTS",  "THEN",     "TRUE",   "UNION",  "UNWIND",   "WHEN",      "WHERE",  "WITH",
    "XOR",     "YIELD"};

}  // namespace tovrel::parser
