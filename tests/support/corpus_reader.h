#pragma once
// Reads the query corpora of tests/corpus/ (format described at the top of
// valid.cypher and invalid.cypher).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::corpus {

inline std::filesystem::path directory() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "corpus";
}

// The entries of a corpus file: the text between separator lines ";;", notes
// ("##" lines) dropped, the line feed before each separator removed.
inline std::vector<std::string> read_entries(const std::string& file_name) {
  std::ifstream in(directory() / file_name, std::ios::binary);
  std::vector<std::string> entries;
  if (!in) return entries;
  std::string line, current;
  bool has_text = false;
  auto flush = [&] {
    if (!current.empty() && current.back() == '\n') current.pop_back();
    if (has_text) entries.push_back(current);
    current.clear();
    has_text = false;
  };
  while (std::getline(in, line)) {
    if (line == ";;") {
      flush();
      continue;
    }
    if (line.rfind("##", 0) == 0) continue;
    if (line.find_first_not_of(" \t\r") != std::string::npos) has_text = true;
    if (!has_text && line.empty()) continue;  // blank lines before an entry
    current += line;
    current += '\n';
  }
  flush();
  return entries;
}

struct BrokenQuery {
  std::string query;
  std::string rendering;  // the exact six-line syntax error
};

// invalid.cypher: each entry is the query, a line holding only "=>", then the
// exact rendering of its syntax error.
inline std::vector<BrokenQuery> read_broken(const std::string& file_name = "invalid.cypher") {
  std::vector<BrokenQuery> out;
  for (const std::string& e : read_entries(file_name)) {
    std::size_t sep = e.find("\n=>\n");
    if (sep == std::string::npos) continue;
    out.push_back({e.substr(0, sep), e.substr(sep + 4)});
  }
  return out;
}

}  // namespace tovrel::corpus
