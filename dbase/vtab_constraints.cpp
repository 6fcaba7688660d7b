#include "dbase/vtab_constraints.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// kUnknown: a value the keys cannot place (a text that is no number, for
// a number column); kOutOfMemory: nothing can be said.
enum class Match { kKey, kNothing, kUnknown, kOutOfMemory };

bool IsRange(unsigned char op) {
  return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE ||
         op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
}

// A number column compares numbers: the value with numeric affinity
// applied, as SQLite applies it to the other side of a REAL column.
Match NumberValue(sqlite3_value* value, double* number) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return Match::kNothing;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:  // the usual case, which needs no copy
      *number = sqlite3_value_double(value);
      return Match::kKey;
    default: break;
  }
  std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> copy(sqlite3_value_dup(value),
                                                                sqlite3_value_free);
  if (!copy) return Match::kOutOfMemory;
  int type = sqlite3_value_numeric_type(copy.get());
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return Match::kUnknown;
  *number = sqlite3_value_double(copy.get());
  return Match::kKey;
}

// The key every record equal to `value` in SQLite's eyes has.
Match EqualKey(const Field& f, const CodePage& code_page, sqlite3_value* value, Key* key) {
  if (sqlite3_value_type(value) == SQLITE_NULL) return Match::kNothing;
  if (Ordered(f)) {
    double v;
    Match m = NumberValue(value, &v);
    if (m == Match::kKey) *key = NumberKey(v);
    // Text that is no number equals no number.
    return m == Match::kUnknown ? Match::kNothing : m == Match::kOutOfMemory ? Match::kUnknown : m;
  }
  if (f.type != 'C' && f.type != 'D') return Match::kUnknown;
  if (sqlite3_value_type(value) == SQLITE_BLOB) return Match::kNothing;
  std::string text(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                   sqlite3_value_bytes(value));
  if (f.type == 'C') {
    // A "?" may stand for a byte the code page has no character for.
    if (text.find('?') != std::string::npos) return Match::kUnknown;
    text = code_page.FromUtf8(text);
  }
  if (text.size() > static_cast<size_t>(f.length) ||
      !FieldKey(f, (text + std::string(f.length, ' ')).c_str(), key))
    return Match::kNothing;
  return Match::kKey;
}

// Narrows `range` by one constraint; false when nothing can match.
bool Narrow(const Field& f, const CodePage& code_page, const Constraint& c, sqlite3_value* value,
            KeyRange* range) {
  Key key = 0;
  if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
    Match m = EqualKey(f, code_page, value, &key);
    if (m == Match::kNothing) return false;
    if (m == Match::kKey) {
      range->low = std::max(range->low, key);
      range->high = std::min(range->high, key);
    }
    return range->low <= range->high;
  }
  double v;
  Match m = NumberValue(value, &v);
  if (m == Match::kNothing) return false;  // a comparison with NULL is never true
  if (m != Match::kKey) return true;
  key = NumberKey(v);
  switch (c.op) {
    case SQLITE_INDEX_CONSTRAINT_GT:
      if (key == UINT64_MAX) return false;
      range->low = std::max(range->low, key + 1);
      break;
    case SQLITE_INDEX_CONSTRAINT_GE: range->low = std::max(range->low, key); break;
    case SQLITE_INDEX_CONSTRAINT_LT:
      if (key == 0) return false;
      range->high = std::min(range->high, key - 1);
      break;
    default: range->high = std::min(range->high, key); break;
  }
  return range->low <= range->high;
}

}  // namespace

bool Servable(const Field& field, unsigned char op) {
  if (op == SQLITE_INDEX_CONSTRAINT_EQ) return field.type != 'M';
  return IsRange(op) && Ordered(field);
}

std::string EncodeConstraints(const std::vector<Constraint>& constraints) {
  std::string text;
  for (const Constraint& c : constraints)
    text += std::to_string(c.column) + ":" + std::to_string(c.op) + ",";
  return text;
}

std::vector<Constraint> DecodeConstraints(const char* text) {
  std::vector<Constraint> constraints;
  for (const char* p = text; p != nullptr && *p != '\0';) {
    char* end = nullptr;
    Constraint c;
    c.column = static_cast<int>(std::strtol(p, &end, 10));
    if (*end != ':') break;
    c.op = static_cast<unsigned char>(std::strtol(end + 1, &end, 10));
    constraints.push_back(c);
    p = *end == ',' ? end + 1 : end;
  }
  return constraints;
}

bool KeyRanges(const Header& header, const CodePage& code_page,
               const std::vector<Constraint>& constraints, sqlite3_value** values,
               std::vector<KeyRange>* ranges) {
  ranges->clear();
  for (size_t i = 0; i < constraints.size(); ++i) {
    const Constraint& c = constraints[i];
    if (c.column < 0 || static_cast<size_t>(c.column) >= header.fields.size()) continue;
    auto range = std::find_if(ranges->begin(), ranges->end(),
                              [&](const KeyRange& r) { return r.column == c.column; });
    if (range == ranges->end()) {
      ranges->push_back(KeyRange{c.column, 0, UINT64_MAX});
      range = ranges->end() - 1;
    }
    if (!Narrow(header.fields[c.column], code_page, c, values[i], &*range)) return false;
  }
  // A column no constraint narrowed tells the index nothing.
  ranges->erase(
      std::remove_if(ranges->begin(), ranges->end(),
                     [](const KeyRange& r) { return r.low == 0 && r.high == UINT64_MAX; }),
      ranges->end());
  return true;
}

}  // namespace vandrel::dbase
