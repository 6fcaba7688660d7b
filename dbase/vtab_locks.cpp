// The lock protocol of a dbf table (vtab_table.h).
#include "dbase/vtab_table.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace vtab {

void Table::ForgetReads() {
  cache.Clear();
  found_for.clear();
}

bool Table::Live(const char* record, uint32_t recno) const {
  if (record[0] == kLive) return true;
  if (record[0] != kDeleted && damaged != nullptr && *damaged) (*damaged)(file->Path(), recno + 1);
  return false;
}

// Every statement first sees whether the file is still the one SQLite
// was told about, and whether the index still describes it.
void Table::AfterFirstLock() {
  ForgetReads();
  if (!SameLayout(declared, file->GetHeader()))
    file->Fail("sus columnas cambiaron mientras vandrel la usaba: ejecute lo mismo de nuevo.");
  index->Check(*file);
}

void Table::Acquire(bool exclusive) {
  const bool first = !file->Locked();
  if (exclusive) file->LockExclusive();
  else file->LockShared();
  if (!first) return;
  try {
    AfterFirstLock();
  } catch (...) {
    if (exclusive) file->ReleaseExclusive();
    else file->ReleaseShared();
    throw;
  }
}

// The index logs what this statement wrote while the lock still keeps
// every other writer out, so that the stamp it logs is exactly ours.
void Table::EndStatement() {
  if (!writing) return;
  writing = false;
  pending_deletes.clear();
  file->Restamp();
  index->EndWrite(*file);
  file->ReleaseExclusive();
}

}  // namespace vtab
}  // namespace vandrel::dbase
