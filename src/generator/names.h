#pragma once
// How the generator writes a schema name into a query.

#include <string>
#include <string_view>

namespace tovrel::generator {

// True when `name` can stand as a bare name in a query: letters, digits and
// underscores, not starting with a digit, and not a reserved word.
bool is_plain_name(std::string_view name);

// Appends `name` as it must be written: bare when it is plain, otherwise
// between backticks. A name that holds a backtick cannot be written in either
// form and is appended unchanged.
void append_name(std::string& out, std::string_view name);
std::string written_name(std::string_view name);

}  // namespace tovrel::generator
