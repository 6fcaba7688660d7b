// A process for the index tests to kill at any moment: it keeps the index
// file of FOLDER/fact_e.dbf being written. Each round appends a record as
// another program would (straight into the file, which leaves the index
// stale), inserts one through the engine (a log entry) and looks a voucher
// up (which makes the index anew). It prints each round's number.
#include <cstdio>
#include <string>

#include "dbase/db.h"
#include "dbase/dbf_file.h"

using namespace vandrel::dbase;

namespace {

// A copy of record 0 with a new number, appended by the file layer alone.
void AppendBehindTheEngine(const std::string& path, int nro) {
  auto file = vandrel::dbase::File::Open(path);
  file->LockExclusive();
  const vandrel::dbase::Header& h = file->GetHeader();
  std::string record;
  file->Read(0, 1, &record);
  record[0] = vandrel::dbase::kLive;
  std::string digits = std::to_string(nro);
  const vandrel::dbase::Field& f = h.fields[2];  // nro N(8,0)
  record.replace(f.offset, f.length, std::string(f.length - digits.size(), ' ') + digits);
  file->Append(record);
  file->Touch();
  file->ReleaseExclusive();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  try {
    DbConnection connection("Data Source=" + folder);
    for (int round = 1;; ++round) {
      AppendBehindTheEngine(folder + "/fact_e.dbf", 1000 + round);
      DbQuery q(connection);
      q.SetSQL("INSERT INTO FACT_E (TIPO_COMP, POS, NRO, PARCIAL, IVA) VALUES (6, 1, " +
               std::to_string(2000 + round) + ", 1, 21)");
      q.ExecSQL();
      q.SetSQL("select count(*) from fact_e where nro between 1000 and 3000");
      q.Open();
      std::printf("%d\n", round);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
