// What the connection layer needs to know of a statement text without
// running it: its named parameters, and the words it mentions.
#ifndef VANDREL_DBASE_SQL_TEXT_H_
#define VANDREL_DBASE_SQL_TEXT_H_

#include <string>
#include <vector>

#include "dbase/layer.h"

namespace vandrel::dbase {

// The ":NAME" parameters, in order of first appearance, outside string
// literals, quoted identifiers and comments. Names compare in any case.
std::vector<std::string> ParameterNames(const std::string& sql);

// True when `word` stands in the text as a whole word, in any case.
bool MentionsWord(const std::string& sql, const std::string& word);

// ASCII case-insensitive equality.
bool SameName(const std::string& a, const std::string& b);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_SQL_TEXT_H_
