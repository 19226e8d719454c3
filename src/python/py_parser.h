#pragma once
// parse_query and its result class QueryInfo.

#include <string>
#include <vector>

#include "boundary.h"

namespace tovrel::py {

struct PyQueryInfo {
  std::vector<std::string> errors;
  std::vector<std::string> labels_used;
  std::vector<std::string> rel_types_used;
  std::vector<std::string> properties_used;
  bool is_valid = false;
};

extern ClassSpec query_info_class;

// The method definition of the module function parse_query.
PyMethodDef* parse_query_def() noexcept;

}  // namespace tovrel::py
