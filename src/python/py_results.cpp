// ValidationResult and ValidationDiagnostic: getters, truth value, length,
// dict and JSON forms and reprs.

#include "py_results.h"

#include <charconv>
#include <cstring>
#include <new>

#include "text/escape.h"

namespace tovrel::py {

namespace {

using validator::MessageList;
using Finding = HeldResult::Finding;

// ---------------------------------------------------------------------------
// Texts

void append_uint(std::string& out, std::uint32_t v) {
  char buf[16];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  out.append(buf, end);
}

void append_json_list(std::string& out, const HeldResult& r, MessageList list) {
  out += '[';
  bool first = true;
  r.for_each_message(list, [&](std::string_view m) {
    if (!first) out += ',';
    first = false;
    text::append_json_string(out, m);
  });
  out += ']';
}

// Members in byte order of their keys; absent values are left out.
void append_diagnostic_json(std::string& out, const Finding& d) {
  out += "{\"code\":";
  text::append_json_string(out, code_text(d.code));
  out += ",\"code_name\":";
  text::append_json_string(out, code_name(d.code));
  out += ",\"message\":";
  text::append_json_string(out, d.message);
  if (d.position) {
    out += ",\"position_col\":";
    append_uint(out, d.position->column);
    out += ",\"position_line\":";
    append_uint(out, d.position->line);
  }
  out += ",\"severity\":";
  text::append_json_string(out, severity_text(d.severity));
  if (d.suggestion) {
    out += ",\"suggestion_description\":";
    text::append_json_string(out, d.suggestion->description);
    out += ",\"suggestion_original\":";
    text::append_json_string(out, d.suggestion->original);
    out += ",\"suggestion_replacement\":";
    text::append_json_string(out, d.suggestion->replacement);
  }
  out += '}';
}

std::string result_json(const HeldResult& r) {
  std::string out;
  // Every message appears twice (list and diagnostic); errors three times.
  std::size_t guess = 160 + (r.fixed_query ? r.fixed_query->size() : 0);
  for (const Finding& d : r.diagnostics)
    guess += (d.severity == Severity::Error ? 3 : 2) * (d.message.size() + 3) + 120;
  out.reserve(guess);
  out += "{\"diagnostics\":[";
  for (std::size_t i = 0; i < r.diagnostics.size(); ++i) {
    if (i) out += ',';
    append_diagnostic_json(out, r.diagnostics[i]);
  }
  out += "],\"errors\":";
  append_json_list(out, r, MessageList::Errors);
  out += ",\"fixed_query\":";
  if (r.fixed_query)
    text::append_json_string(out, *r.fixed_query);
  else
    out += "null";
  out += r.is_valid() ? ",\"is_valid\":true" : ",\"is_valid\":false";
  out += ",\"semantic_errors\":";
  append_json_list(out, r, MessageList::SemanticErrors);
  out += ",\"syntax_errors\":";
  append_json_list(out, r, MessageList::SyntaxErrors);
  out += ",\"warnings\":";
  append_json_list(out, r, MessageList::Warnings);
  out += '}';
  return out;
}

std::string result_repr(const HeldResult& r) {
  std::string out = r.is_valid() ? "ValidationResult(is_valid=true, errors="
                                 : "ValidationResult(is_valid=false, errors=";
  out += '[';
  bool first = true;
  r.for_each_message(MessageList::Errors, [&](std::string_view m) {
    if (!first) out += ", ";
    first = false;
    text::append_debug_quoted(out, m);
  });
  out += "])";
  return out;
}

std::string diagnostic_repr(const PyValidationDiagnostic& d) {
  std::string out = "ValidationDiagnostic(code='";
  out += d.code;
  out += "', severity='";
  out += d.severity;
  out += "', message='";
  out += d.message;
  out += '\'';
  if (d.suggestion_replacement) {
    out += ", suggestion='";
    out += *d.suggestion_replacement;
    out += '\'';
  }
  out += ')';
  return out;
}

// ---------------------------------------------------------------------------
// Python views

// Sets d[key] = value, taking over the new reference `value`.
bool set_item(PyObject* d, const char* key, PyObject* value) {
  Ref v = Ref::steal(value);
  return v && PyDict_SetItemString(d, key, v.get()) == 0;
}

PyObject* diagnostic_dict(const PyValidationDiagnostic& d) {
  Ref out = Ref::steal(PyDict_New());
  if (!out) return nullptr;
  PyObject* o = out.get();
  if (!set_item(o, "code", to_py(d.code)) || !set_item(o, "code_name", to_py(d.code_name)) ||
      !set_item(o, "severity", to_py(d.severity)) || !set_item(o, "message", to_py(d.message)) ||
      !set_item(o, "suggestion_original", to_py(d.suggestion_original)) ||
      !set_item(o, "suggestion_replacement", to_py(d.suggestion_replacement)) ||
      !set_item(o, "suggestion_description", to_py(d.suggestion_description)) ||
      !set_item(o, "position_line", to_py(d.position_line)) ||
      !set_item(o, "position_col", to_py(d.position_col)))
    return nullptr;
  return out.release();
}

// ValidationResult members.

// A new list of str: the messages of one list, in order.
PyObject* message_list(const HeldResult& r, MessageList which) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(r.count(which))));
  if (!list) return nullptr;
  Py_ssize_t i = 0;
  for (const Finding& d : r.diagnostics) {
    if (!r.lists(which, d)) continue;
    PyObject* s = to_py(d.message);
    if (!s) return nullptr;
    PyList_SET_ITEM(list.get(), i++, s);
  }
  return list.release();
}

PyObject* result_is_valid(const PyValidationResult& self) {
  return to_py(self.inner().is_valid());
}
PyObject* result_errors(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::Errors);
}
PyObject* result_syntax_errors(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::SyntaxErrors);
}
PyObject* result_semantic_errors(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::SemanticErrors);
}
PyObject* result_warnings(const PyValidationResult& self) {
  return message_list(self.inner(), MessageList::Warnings);
}
PyObject* result_fixed_query(const PyValidationResult& self) {
  return to_py(self.inner().fixed_query);
}

PyObject* result_diagnostics(const PyValidationResult& self) {
  const auto& diags = self.inner().diagnostics;
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(diags.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < diags.size(); ++i) {
    PyObject* d =
        create(validation_diagnostic_class, PyValidationDiagnostic::from_diagnostic(diags[i]));
    if (!d) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), d);
  }
  return list.release();
}

PyObject* result_to_dict(const PyValidationResult& self) {
  const HeldResult& r = self.inner();
  Ref out = Ref::steal(PyDict_New());
  if (!out) return nullptr;
  PyObject* o = out.get();
  if (!set_item(o, "is_valid", to_py(r.is_valid())) ||
      !set_item(o, "errors", message_list(r, MessageList::Errors)) ||
      !set_item(o, "syntax_errors", message_list(r, MessageList::SyntaxErrors)) ||
      !set_item(o, "semantic_errors", message_list(r, MessageList::SemanticErrors)) ||
      !set_item(o, "warnings", message_list(r, MessageList::Warnings)) ||
      !set_item(o, "fixed_query", to_py(r.fixed_query)))
    return nullptr;
  Ref diags = Ref::steal(PyList_New(static_cast<Py_ssize_t>(r.diagnostics.size())));
  if (!diags) return nullptr;
  for (std::size_t i = 0; i < r.diagnostics.size(); ++i) {
    PyObject* d = diagnostic_dict(PyValidationDiagnostic::from_diagnostic(r.diagnostics[i]));
    if (!d) return nullptr;
    PyList_SET_ITEM(diags.get(), static_cast<Py_ssize_t>(i), d);
  }
  if (PyDict_SetItemString(o, "diagnostics", diags.get()) < 0) return nullptr;
  return out.release();
}

PyObject* result_to_json(const PyValidationResult& self) {
  return to_py(result_json(self.inner()));
}
PyObject* result_repr_py(const PyValidationResult& self) {
  return to_py(result_repr(self.inner()));
}
bool result_bool(const PyValidationResult& self) { return self.inner().is_valid(); }
std::size_t result_len(const PyValidationResult& self) {
  return self.inner().count(MessageList::Errors);
}

// ValidationDiagnostic members.

PyObject* diag_code(const PyValidationDiagnostic& d) { return to_py(d.code); }
PyObject* diag_code_name(const PyValidationDiagnostic& d) { return to_py(d.code_name); }
PyObject* diag_severity(const PyValidationDiagnostic& d) { return to_py(d.severity); }
PyObject* diag_message(const PyValidationDiagnostic& d) { return to_py(d.message); }
PyObject* diag_suggestion_original(const PyValidationDiagnostic& d) {
  return to_py(d.suggestion_original);
}
PyObject* diag_suggestion_replacement(const PyValidationDiagnostic& d) {
  return to_py(d.suggestion_replacement);
}
PyObject* diag_suggestion_description(const PyValidationDiagnostic& d) {
  return to_py(d.suggestion_description);
}
PyObject* diag_position_line(const PyValidationDiagnostic& d) { return to_py(d.position_line); }
PyObject* diag_position_col(const PyValidationDiagnostic& d) { return to_py(d.position_col); }
PyObject* diag_to_dict(const PyValidationDiagnostic& d) { return diagnostic_dict(d); }
PyObject* diag_repr(const PyValidationDiagnostic& d) { return to_py(diagnostic_repr(d)); }

PyTypeObject* build_result_type() {
  static PyMethodDef methods[] = {
      method_noargs<result_to_dict>(
          "to_dict", "to_dict($self)\n--\n\nReturn the result as a plain Python dict."),
      method_noargs<result_to_json>(
          "to_json", "to_json($self)\n--\n\nReturn the result as a compact JSON string."),
      {nullptr, nullptr, 0, nullptr}};
  static PyGetSetDef getset[] = {
      getter<result_is_valid>("is_valid", ""),
      getter<result_errors>("errors", "All errors (syntax + semantic) combined."),
      getter<result_syntax_errors>("syntax_errors", "Parse/syntax errors only."),
      getter<result_semantic_errors>("semantic_errors", "Schema-level semantic errors only."),
      getter<result_warnings>(
          "warnings",
          "Advisory warnings (not errors \xe2\x80\x94 query still runs, but may be slow or "
          "incorrect)."),
      getter<result_fixed_query>("fixed_query",
                                 "Auto-corrected query when all errors are fixable, or None."),
      getter<result_diagnostics>(
          "diagnostics", "Structured diagnostics with error codes, suggestions, and positions."),
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  return build_type<PyValidationResult>("builtins.ValidationResult", nullptr,
                                        {{Py_nb_bool, bool_slot<result_bool>()},
                                         {Py_mp_length, len_slot<result_len>()},
                                         {Py_tp_repr, repr_slot<result_repr_py>()}},
                                        methods, getset);
}

PyTypeObject* build_diagnostic_type() {
  static PyMethodDef methods[] = {
      method_noargs<diag_to_dict>("to_dict", "to_dict($self)\n--\n\n"),
      {nullptr, nullptr, 0, nullptr}};
  static PyGetSetDef getset[] = {
      getter<diag_code>("code", "Short error code (e.g. \"E201\")."),
      getter<diag_code_name>("code_name", "Human-readable code name (e.g. \"UnknownNodeLabel\")."),
      getter<diag_severity>("severity", "\"error\" or \"warning\"."),
      getter<diag_message>("message", "Full human-readable message."),
      getter<diag_suggestion_original>("suggestion_original",
                                       "Original text fragment to replace, or None."),
      getter<diag_suggestion_replacement>("suggestion_replacement",
                                          "Suggested replacement text, or None."),
      getter<diag_suggestion_description>(
          "suggestion_description", "Human-readable description of the suggestion, or None."),
      getter<diag_position_line>("position_line",
                                 "1-based line number (parse errors only), or None."),
      getter<diag_position_col>("position_col",
                                "1-based column number (parse errors only), or None."),
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  return build_type<PyValidationDiagnostic>("builtins.ValidationDiagnostic", nullptr,
                                            {{Py_tp_repr, repr_slot<diag_repr>()}}, methods,
                                            getset);
}

}  // namespace

PyValidationDiagnostic PyValidationDiagnostic::from_diagnostic(const Finding& d) {
  PyValidationDiagnostic out{tovrel::code_text(d.code), tovrel::code_name(d.code), severity_text(d.severity),
                             std::string(d.message), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt};
  if (d.suggestion) {
    out.suggestion_original.emplace(d.suggestion->original);
    out.suggestion_replacement.emplace(d.suggestion->replacement);
    out.suggestion_description.emplace(d.suggestion->description);
  }
  if (d.position) {
    out.position_line = d.position->line;
    out.position_col = d.position->column;
  }
  return out;
}

ClassSpec validation_result_class{"ValidationResult", build_result_type};
ClassSpec validation_diagnostic_class{"ValidationDiagnostic", build_diagnostic_type};

const HeldResult& PyValidationResult::inner() const noexcept {
  static const HeldResult no_findings;
  return held ? *held : no_findings;
}

void HeldResult::Free::operator()(const HeldResult* p) const noexcept {
  ::operator delete(const_cast<HeldResult*>(p));
}

HeldResult::Ptr HeldResult::pack(const validator::ValidationResult& r) {
  if (r.diagnostics.empty()) return nullptr;
  const std::size_t n = r.diagnostics.size();
  std::size_t suggestions = 0;
  std::size_t text = r.fixed_query ? r.fixed_query->size() : 0;
  for (const ValidationDiagnostic& d : r.diagnostics) {
    text += d.message.size();
    if (d.suggestion) {
      ++suggestions;
      text += d.suggestion->original.size() + d.suggestion->replacement.size() +
              d.suggestion->description.size();
    }
  }
  // The header, the findings, the suggestions, then every text.
  static_assert(sizeof(HeldResult) % alignof(Finding) == 0);
  static_assert(sizeof(Finding) % alignof(Suggestion) == 0);
  void* block = ::operator new(sizeof(HeldResult) + n * sizeof(Finding) +
                               suggestions * sizeof(Suggestion) + text);
  HeldResult* h = new (block) HeldResult;
  Ptr out(h);
  Finding* findings = reinterpret_cast<Finding*>(h + 1);
  Suggestion* next_suggestion = reinterpret_cast<Suggestion*>(findings + n);
  char* at = reinterpret_cast<char*>(next_suggestion + suggestions);
  auto keep = [&](std::string_view s) {
    if (!s.empty()) std::memcpy(at, s.data(), s.size());
    std::string_view kept(at, s.size());
    at += s.size();
    return kept;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ValidationDiagnostic& d = r.diagnostics[i];
    const Suggestion* suggestion = nullptr;
    if (d.suggestion)
      suggestion = new (next_suggestion++)
          Suggestion{keep(d.suggestion->original), keep(d.suggestion->replacement),
                     keep(d.suggestion->description)};
    new (findings + i) Finding{keep(d.message), suggestion, d.position, d.code, d.severity};
  }
  if (r.fixed_query) h->fixed_query = keep(*r.fixed_query);
  h->diagnostics = std::span<const Finding>(findings, n);
  h->parse_failed_ = r.parse_failed();
  h->errors_ = r.count(MessageList::Errors);
  return out;
}

PyObject* new_result_object(validator::ValidationResult r) {
  return create(validation_result_class, PyValidationResult{HeldResult::pack(r)});
}

PyValidationResult* result_of(PyObject* obj) noexcept {
  return value_of<PyValidationResult>(validation_result_class, obj);
}

}  // namespace tovrel::py
