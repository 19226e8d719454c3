#pragma once
// How the generator writes a schema name into a query.

#include <string>
#include <string_view>

#include "grammar/reserved_words.h"

namespace tovrel::generator {

// Whether a name can stand bare (the parser's rule).
using parser::is_plain_name;

// Appends `name` as it must be written: bare when it is plain, otherwise
// between backticks. A name that holds a backtick cannot be written in either
// form and is appended unchanged.
void append_name(std::string& out, std::string_view name);
std::string written_name(std::string_view name);

}  // namespace tovrel::generator
