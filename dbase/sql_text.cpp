/*
 * Scans statement text byte by byte, without parsing it as SQL. ParameterNames steps over quoted
 * runs and comments to collect the names that DbQuery::SetSQL turns into parameters, while
 * MentionsWord searches the raw text, literals and comments included. Both use WordChar to tell
 * where a word ends and SameName to ignore case.
 */
#include "dbase/sql_text.h"

#include <cctype>

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// Bytes from 0x80 up count as word characters, so a name is not cut at its first non-ASCII letter.
bool WordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Index just past the quoted run that starts at sql[i] with `close`.
size_t SkipQuoted(const std::string& sql, size_t i, char close) {
  for (++i; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    // 'it''s' is one run, but ] has no doubled form: [a]] ends at its first ].
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;  // doubled quote inside the run
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::vector<std::string> ParameterNames(const std::string& sql) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      i = SkipQuoted(sql, i, c);
    } else if (c == '[') {
      i = SkipQuoted(sql, i, ']');
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
    } else if (c == ':' && i + 1 < sql.size() && WordChar(sql[i + 1])) {
      size_t start = ++i;
      while (i < sql.size() && WordChar(sql[i])) ++i;
      // The name goes without its colon, which Bind also skips when it compares.
      std::string name = sql.substr(start, i - start);
      bool seen = false;
      for (const auto& n : names) seen = seen || SameName(n, name);
      if (!seen) names.push_back(name);
    } else {
      ++i;
    }
  }
  return names;
}

bool MentionsWord(const std::string& sql, const std::string& word) {
  if (word.empty()) return false;
  for (size_t i = 0; i + word.size() <= sql.size(); ++i) {
    if ((i > 0 && WordChar(sql[i - 1])) ||
        (i + word.size() < sql.size() && WordChar(sql[i + word.size()])))
      continue;
    if (SameName(sql.substr(i, word.size()), word)) return true;
  }
  return false;
}

}  // namespace vandrel::dbase
