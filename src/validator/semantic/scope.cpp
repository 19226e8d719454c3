// The variable scope of the clause walk: bindings, shadowing and the index
// by name.

#include "scope.h"

#include <algorithm>
#include <utility>

namespace tovrel::validator {

// This is only meaningful while the index is maintained; index_of calls it only at kIndexFrom
// entries or more.
std::size_t Scope::indexed_position(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? npos : it->second;
}

// Below the threshold the index stays empty, and lookups search entries_ linearly.
void Scope::rebuild_index() {
  index_.clear();
  if (entries_.size() < kIndexFrom) return;
  index_.reserve(entries_.size() * 2);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    index_.emplace(entries_[i].name, static_cast<std::uint32_t>(i));
  }
}

// When the scope has just reached kIndexFrom entries, the index is built from every entry, the new
// one included. Past that point, only the new entry is added.
void Scope::index_last() {
  if (entries_.size() == kIndexFrom) {
    rebuild_index();
  } else {
    index_.emplace(entries_.back().name, static_cast<std::uint32_t>(entries_.size() - 1));
  }
}

void Scope::record_added(std::string_view var) {
  log_.push_back(Undo{Undo::Kind::Added, var, {}, {}, {}});
}

// No duplicate check is made here: each caller looks the name up first. Shadowing and overlays
// pass record as false, because they undo themselves.
Scope::Entry& Scope::raw_add(std::string_view var, bool record) {
  // Room for a typical query's variables at once rather than growing by doubling.
  if (entries_.capacity() == 0) entries_.reserve(8);
  Entry& e = entries_.emplace_back();
  e.name = var;
  if (entries_.size() >= kIndexFrom) index_last();
  if (record && recording()) record_added(var);
  return e;
}

// Removal moves the last entry into slot i, so entry order changes and the moved entry's index
// position is rewritten. Dropping below the threshold, for example from 24 to 23 entries, discards
// the index.
void Scope::raw_erase(std::size_t i) {
  const bool indexed = entries_.size() >= kIndexFrom;
  const std::size_t last = entries_.size() - 1;
  if (indexed) index_.erase(entries_[i].name);
  if (i != last) {
    entries_[i] = std::move(entries_[last]);
    if (indexed) index_[entries_[i].name] = static_cast<std::uint32_t>(i);
  }
  entries_.pop_back();
  if (entries_.size() < kIndexFrom) index_.clear();
}

// A Changed record is logged at most once, and only when some name is actually new, so binding
// known names leaves the log untouched.
void Scope::bind_names(std::string_view var, std::span<const ast::Name> names) {
  var = ast::bare_name(var);
  std::size_t i = index_of(var);
  if (i == npos) {
    NameList& added = raw_add(var).names;
    for (const ast::Name& n : names) added.push_back(ast::bare_name(n.text));
    return;
  }
  Entry& e = entries_[i];
  bool recorded = false;
  for (const ast::Name& written : names) {
    const std::string_view n = ast::bare_name(written.text);
    if (std::find(e.names.begin(), e.names.end(), n) != e.names.end()) continue;
    if (!recorded) {
      record_changed(e);
      recorded = true;
    }
    e.names.push_back(n);
  }
}

// A variable that already has no names is left as it is, with nothing logged.
void Scope::bind_plain(std::string_view var) {
  var = ast::bare_name(var);
  std::size_t i = index_of(var);
  if (i == npos) {
    raw_add(var);
  } else if (!entries_[i].names.empty()) {
    record_changed(entries_[i]);
    entries_[i].names.clear();
  }
}

// Unlike bind_names, the change is logged even when the names are the same.
void Scope::bind_copy(std::string_view var, std::span<const std::string_view> names) {
  var = ast::bare_name(var);
  std::size_t i = index_of(var);
  if (i == npos) {
    raw_add(var).names.assign(names.begin(), names.end());
    return;
  }
  record_changed(entries_[i]);
  entries_[i].names.assign(names.begin(), names.end());
}

bool Scope::bind_local(std::string_view var) {
  var = ast::bare_name(var);
  if (index_of(var) != npos) return false;
  raw_add(var);
  return true;
}

// A new name is added unrecorded. An existing entry's names are moved aside and left empty.
Scope::Shadowed Scope::shadow(std::string_view var) {
  var = ast::bare_name(var);
  const std::size_t i = index_of(var);
  if (i == npos) {
    raw_add(var, false);
    return Shadowed{var, true, {}};
  }
  Shadowed s{var, false, std::move(entries_[i].names)};
  entries_[i].names.clear();
  return s;
}

// The name must still be bound; if it was added by shadow(), it is erased again.
void Scope::unshadow(Shadowed&& shadowed) {
  const std::size_t i = index_of(shadowed.name);
  if (i == npos) return;
  if (shadowed.added) {
    raw_erase(i);
  } else {
    entries_[i].names = std::move(shadowed.names);
  }
}

// For an existing name, the swap gives the scope over's names and leaves the hidden ones in over.
// A new name gets a copy of the names and is marked as not overlaid.
void Scope::overlay(Scope& over) {
  for (Entry& e : over.entries_) {
    const std::size_t i = index_of(e.name);
    e.overlaid = i != npos;
    if (e.overlaid) {
      std::swap(entries_[i].names, e.names);
    } else {
      raw_add(e.name, false).names = e.names;
    }
  }
}

// Entries are walked in reverse, the opposite order from overlay().
void Scope::remove_overlay(Scope& over) {
  for (auto it = over.entries_.rbegin(); it != over.entries_.rend(); ++it) {
    const std::size_t i = index_of(it->name);
    if (i == npos) continue;
    if (it->overlaid) {
      // `over` held the hidden names; its own come back from the scope.
      std::swap(entries_[i].names, it->names);
    } else {
      raw_erase(i);
    }
    it->overlaid = false;
  }
}

void Scope::erase(std::string_view var) {
  var = ast::bare_name(var);
  std::size_t i = index_of(var);
  if (i == npos) return;
  if (recording()) {
    // The names are moved into the log before raw_erase, so rollback can restore them.
    log_.push_back(Undo{Undo::Kind::Erased, var, std::move(entries_[i].names), {}, {}});
  }
  raw_erase(i);
}

void Scope::replace(Scope&& other) {
  if (recording()) {
    // The old entries move into the log together with their index, which stays valid for them when
    // restored.
    log_.push_back(Undo{Undo::Kind::Replaced, {}, {}, std::move(entries_), std::move(index_)});
    entries_ = std::move(other.entries_);
    index_ = std::move(other.index_);
  } else {
    // The old entries' storage goes to `other`, emptied, for its next use.
    entries_.swap(other.entries_);
    index_.swap(other.index_);
  }
  other.entries_.clear();
  other.index_.clear();
}

// Records are undone newest first. An erased variable comes back at the end of entries_, not at
// its old position, and the index is rebuilt if that brings the count to the threshold.
void Scope::rollback(std::size_t mark) {
  while (log_.size() > mark) {
    Undo u = std::move(log_.back());
    log_.pop_back();
    switch (u.kind) {
      case Undo::Kind::Added:
        if (std::size_t i = index_of(u.name); i != npos) raw_erase(i);
        break;
      case Undo::Kind::Changed:
        if (std::size_t i = index_of(u.name); i != npos) entries_[i].names = std::move(u.names);
        break;
      case Undo::Kind::Erased: {
        entries_.push_back(Entry{u.name, std::move(u.names)});
        if (entries_.size() == kIndexFrom) {
          rebuild_index();
        } else if (entries_.size() > kIndexFrom) {
          index_.emplace(u.name, static_cast<std::uint32_t>(entries_.size() - 1));
        }
        break;
      }
      case Undo::Kind::Replaced:
        entries_ = std::move(u.entries);
        index_ = std::move(u.index);
        break;
    }
  }
  release(mark);
}

// Only the count of open checkpoints matters. The log is kept while any checkpoint stays open, so
// an enclosing one can still undo these changes; closing the last one drops it.
void Scope::release(std::size_t mark) {
  (void)mark;
  if (open_ > 0) --open_;
  if (open_ == 0) log_.clear();
}

}  // namespace tovrel::validator
