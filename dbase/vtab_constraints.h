// The constraints SQLite hands a dbf table (xBestIndex, xFilter), as key
// ranges of its index (dbf_index.h). SQLite checks every constraint again
// on every row it is given, so a range only has to hold every record that
// may match; a constraint whose value the keys cannot express is left out.
#ifndef VANDREL_DBASE_VTAB_CONSTRAINTS_H_
#define VANDREL_DBASE_VTAB_CONSTRAINTS_H_

#include <sqlite3.h>

#include <string>
#include <vector>

#include "dbase/table_code_page.h"
#include "dbase/dbf_format.h"
#include "dbase/dbf_index.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

// One usable constraint: a column and = < <= > >=.
struct Constraint {
  int column = 0;
  unsigned char op = SQLITE_INDEX_CONSTRAINT_EQ;
};

// True for the operators the index can serve on `field`: equality on any
// column, ranges on those whose keys keep the values' order.
bool Servable(const Field& field, unsigned char op);

// The idxStr that carries the constraints from xBestIndex to xFilter.
std::string EncodeConstraints(const std::vector<Constraint>& constraints);
std::vector<Constraint> DecodeConstraints(const char* text);

// One key range per constrained column, from the values xFilter is given.
// False when some constraint can match no record at all.
bool KeyRanges(const Header& header, const CodePage& code_page,
               const std::vector<Constraint>& constraints, sqlite3_value** values,
               std::vector<KeyRange>* ranges);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_VTAB_CONSTRAINTS_H_
