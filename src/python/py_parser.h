#pragma once
// parse_query and its result class QueryInfo.

#include "analysis/query_info.h"
#include "boundary.h"

namespace tovrel::py {

struct PyQueryInfo {
  analysis::QueryInfo inner;
};

extern ClassSpec query_info_class;

// The method definition of the module function parse_query.
PyMethodDef* parse_query_def() noexcept;

}  // namespace tovrel::py
