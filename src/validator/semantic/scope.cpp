#include "validator/semantic/scope.h"

#include <algorithm>

namespace tovrel::validator {

std::size_t Scope::index_of(std::string_view name) const {
  if (entries_.size() >= kIndexFrom) {
    auto it = index_.find(name);
    return it == index_.end() ? npos : it->second;
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) return i;
  }
  return npos;
}

Scope::Entry& Scope::add(std::string_view var) {
  entries_.push_back(Entry{var, {}});
  if (entries_.size() == kIndexFrom) {
    index_.clear();
    index_.reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      index_.emplace(entries_[i].name, static_cast<std::uint32_t>(i));
    }
  } else if (entries_.size() > kIndexFrom) {
    index_.emplace(var, static_cast<std::uint32_t>(entries_.size() - 1));
  }
  return entries_.back();
}

void Scope::bind_names(std::string_view var, std::span<const std::string> names) {
  std::size_t i = index_of(var);
  if (i == npos) {
    Entry& e = add(var);
    e.names.assign(names.begin(), names.end());
    return;
  }
  auto& bound = entries_[i].names;
  for (const std::string& n : names) {
    if (std::find(bound.begin(), bound.end(), std::string_view(n)) == bound.end()) {
      bound.emplace_back(n);
    }
  }
}

void Scope::bind_plain(std::string_view var) {
  std::size_t i = index_of(var);
  if (i == npos) {
    add(var);
  } else {
    entries_[i].names.clear();
  }
}

void Scope::bind_copy(std::string_view var, std::span<const std::string_view> names) {
  std::size_t i = index_of(var);
  Entry& e = i == npos ? add(var) : entries_[i];
  e.names.assign(names.begin(), names.end());
}

bool Scope::bind_local(std::string_view var) {
  if (index_of(var) != npos) return false;
  add(var);
  return true;
}

void Scope::erase(std::string_view var) {
  std::size_t i = index_of(var);
  if (i == npos) return;
  const bool indexed = entries_.size() >= kIndexFrom;
  const std::size_t last = entries_.size() - 1;
  if (indexed) index_.erase(var);
  if (i != last) {
    entries_[i] = std::move(entries_[last]);
    if (indexed) index_[entries_[i].name] = static_cast<std::uint32_t>(i);
  }
  entries_.pop_back();
  if (entries_.size() < kIndexFrom) index_.clear();
}

void Scope::clear() {
  entries_.clear();
  index_.clear();
}

}  // namespace tovrel::validator
