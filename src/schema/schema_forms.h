#pragma once
// Text forms of a Schema: the three prompt renderings, the repr text and the
// JSON form (writer and reader).

#include <string>
#include <string_view>

#include "error.h"
#include "schema.h"

namespace tovrel {

// Plain text with padded name columns.
std::string schema_to_prompt(const Schema& s);
// Markdown tables.
std::string schema_to_markdown(const Schema& s);
// Inline Cypher patterns.
std::string schema_to_cypher_context(const Schema& s);
// Schema(nodes=[...], relationships=[...]) with the sorted names.
std::string schema_repr(const Schema& s);

// The compact JSON form {"nodes":{...},"relationships":{...}}.
std::string schema_to_json(const Schema& s);

// Reads the JSON form. On failure the error is the reader's message, ending
// with " at line {} column {}".
Result<Schema, std::string> schema_from_json(std::string_view text);

}  // namespace tovrel
