/*
 * Keeps tickets, vouchers, CAEA grants and export answers in one SQLite file, guarded by a lock
 * file in the same folder. Store::open must succeed before the other methods are used. A query
 * method prepares a statement, binds its values, steps it and copies the columns out; a missing
 * row is reported through an out parameter, apart from a database failure, which makes the method
 * return false. Methods that add a row do not open a transaction themselves, so a caller that
 * needs several steps to stand or fall together must bracket them with begin and commit, or
 * rollback.
 */
#include "sandbox/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sandbox/log.h"

namespace sbx {
namespace {

// Runs on every open, so each statement must tolerate what already exists; a table that is already
// there is not altered by editing its definition here. The INSERT statements below name no
// columns, so the order and number of columns must stay in step with their VALUES lists and
// bindings.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS tickets("
    " token TEXT PRIMARY KEY, sign TEXT NOT NULL, cuit TEXT NOT NULL,"
    " service TEXT NOT NULL, cert_id TEXT NOT NULL,"
    " generated INTEGER NOT NULL, expires INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS tickets_by_cert ON tickets(cert_id, service);"
    "CREATE TABLE IF NOT EXISTS vouchers("
    " cuit TEXT NOT NULL, pto_vta INTEGER NOT NULL, cbte_tipo INTEGER NOT NULL,"
    " desde INTEGER NOT NULL, hasta INTEGER NOT NULL, cbte_fch TEXT NOT NULL,"
    " cae TEXT NOT NULL UNIQUE, cae_vto TEXT NOT NULL, fch_proceso TEXT NOT NULL,"
    " detail_xml TEXT NOT NULL,"
    " PRIMARY KEY(cuit, pto_vta, cbte_tipo, desde));"
    // CAEA vouchers share one code, so they live apart from CAE ones.
    "CREATE TABLE IF NOT EXISTS informed("
    " cuit TEXT NOT NULL, pto_vta INTEGER NOT NULL, cbte_tipo INTEGER NOT NULL,"
    " desde INTEGER NOT NULL, hasta INTEGER NOT NULL, cbte_fch TEXT NOT NULL,"
    " caea TEXT NOT NULL, caea_vto TEXT NOT NULL, fch_proceso TEXT NOT NULL,"
    " detail_xml TEXT NOT NULL,"
    " PRIMARY KEY(cuit, pto_vta, cbte_tipo, desde));"
    "CREATE INDEX IF NOT EXISTS informed_by_caea ON informed(cuit, caea, pto_vta);"
    "CREATE TABLE IF NOT EXISTS caeas("
    " cuit TEXT NOT NULL, periodo INTEGER NOT NULL, orden INTEGER NOT NULL,"
    " caea TEXT NOT NULL UNIQUE, vig_desde TEXT NOT NULL, vig_hasta TEXT NOT NULL,"
    " tope_inf TEXT NOT NULL, fch_proceso TEXT NOT NULL,"
    " PRIMARY KEY(cuit, periodo, orden));"
    "CREATE TABLE IF NOT EXISTS no_activity("
    " cuit TEXT NOT NULL, caea TEXT NOT NULL, pto_vta INTEGER NOT NULL,"
    " fch_proceso TEXT NOT NULL, PRIMARY KEY(cuit, caea, pto_vta));"
    // WSFEXv1: export vouchers, and the answer kept for each request Id.
    "CREATE TABLE IF NOT EXISTS fex_vouchers("
    " cuit TEXT NOT NULL, pto_vta INTEGER NOT NULL, cbte_tipo INTEGER NOT NULL,"
    " nro INTEGER NOT NULL, cbte_fch TEXT NOT NULL, cae TEXT NOT NULL UNIQUE,"
    " cae_vto TEXT NOT NULL, fch_proceso TEXT NOT NULL, cmp_xml TEXT NOT NULL,"
    " PRIMARY KEY(cuit, pto_vta, cbte_tipo, nro));"
    "CREATE TABLE IF NOT EXISTS fex_requests("
    " cuit TEXT NOT NULL, id INTEGER NOT NULL, answer_xml TEXT NOT NULL,"
    " PRIMARY KEY(cuit, id));";

// A prepared statement that finalizes itself.
class Statement {
 public:
  // A failed prepare leaves the object usable but inert: binding does nothing and step returns
  // SQLITE_ERROR. Callers can therefore chain their bindings and check only the result of step.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      log_line("state: %s", sqlite3_errmsg(db));
      st_ = nullptr;
    }
  }
  // Finalizing a null statement does nothing, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(st_); }
  bool ok() const { return st_ != nullptr; }
  // SQLITE_TRANSIENT makes SQLite copy the text, so `v` may be a temporary that is gone before
  // step. Parameters are numbered from 1, while the column readers below count from 0.
  Statement& text(int i, const std::string& v) {
    if (st_) sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& integer(int i, long long v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or an error (logged).
  int step() {
    if (!st_) return SQLITE_ERROR;
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) log_line("state: %s", sqlite3_errmsg(db_));
    return rc;
  }
  // Valid only after step has returned SQLITE_ROW. A NULL column reads as an empty string, and the
  // returned copy outlives the statement.
  std::string column_text(int i) {
    const unsigned char* t = sqlite3_column_text(st_, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  long long column_int(int i) { return sqlite3_column_int64(st_, i); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace

// The database is closed before the lock is let go, so another process cannot enter the folder
// while this one still has the file open. Both steps also cope with an open that failed halfway:
// closing a null handle does nothing, and the descriptor is tested.
Store::~Store() {
  sqlite3_close(db_);
  if (lock_fd_ >= 0) close(lock_fd_);
}

// An existing folder is accepted, but mkdir creates only the last part of the path, so the parent
// must exist. After a failure, whatever was already opened stays in the members for the destructor
// to release.
bool Store::open(const std::string& dir, std::string* error) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = "cannot create state folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  const std::string lock = dir + "/lock";
  lock_fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // LOCK_NB makes a second process fail at once instead of waiting. The kernel drops the lock when
  // its holder exits, so a lock file left behind by a crash does not block the next start; the
  // file's mere existence means nothing.
  if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    *error = "state folder " + dir + " is in use by another afip-sandbox";
    return false;
  }
  const std::string path = dir + "/sandbox.db";
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + sqlite3_errmsg(db_);
    return false;
  }
  // Durable commits: an authorisation answered is an authorisation kept.
  if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") || !exec(kSchema)) {
    *error = "cannot set up " + path + ": " + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// Runs one or more statements separated by semicolons and stops at the first that fails. It takes
// no parameters, so it suits only fixed SQL. The message is allocated by SQLite and has to be
// released with sqlite3_free.
bool Store::exec(const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  log_line("state: %s", msg ? msg : "error");
  sqlite3_free(msg);
  return false;
}

// The comparison is strict: a ticket with expires 1000 counts at now 999 but no longer at 1000.
// Finding none is a success with `*found` false.
bool Store::has_valid_ticket(const std::string& cert_id, const std::string& service, long long now,
                             bool* found) {
  Statement st(db_,
               "SELECT 1 FROM tickets WHERE cert_id=?1 AND service=?2 AND "
               "expires>?3 LIMIT 1");
  st.text(1, cert_id).text(2, service).integer(3, now);
  const int rc = st.step();
  *found = rc == SQLITE_ROW;
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The token is the primary key, so adding one that is already stored returns false.
bool Store::add_ticket(const Ticket& t) {
  Statement st(db_, "INSERT INTO tickets VALUES(?1,?2,?3,?4,?5,?6,?7)");
  st.text(1, t.token).text(2, t.sign).text(3, t.cuit).text(4, t.service);
  st.text(5, t.cert_id).integer(6, t.generated).integer(7, t.expires);
  return st.step() == SQLITE_DONE;
}

// Expiry is not checked here, so a ticket past its time is still found and the caller must compare
// `expires` itself. `*out` is left untouched when there is no match.
bool Store::find_ticket(const std::string& token, Ticket* out, bool* found) {
  Statement st(db_,
               "SELECT sign, cuit, service, cert_id, generated, expires "
               "FROM tickets WHERE token=?1");
  st.text(1, token);
  const int rc = st.step();
  *found = rc == SQLITE_ROW;
  if (*found) {
    out->token = token;
    out->sign = st.column_text(0);
    out->cuit = st.column_text(1);
    out->service = st.column_text(2);
    out->cert_id = st.column_text(3);
    out->generated = st.column_int(4);
    out->expires = st.column_int(5);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// IMMEDIATE takes the write lock at the start rather than at the first write, so what is read
// inside the transaction cannot be changed by another connection before the commit. Transactions
// do not nest: a second begin fails.
bool Store::begin() { return exec("BEGIN IMMEDIATE"); }
bool Store::commit() { return exec("COMMIT"); }
void Store::rollback() {
  // Autocommit is off only while a transaction is open. The test makes this harmless to call when
  // none was begun, or when SQLite has already rolled back by itself after an error.
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
}

// Both tables are searched because CAE and CAEA vouchers share one numbering per issuer, point of
// sale and type. ORDER BY and LIMIT apply to the whole union: with ranges ending at 7 in vouchers
// and at 9 in informed, the result is 9. With no rows, `*out` is reset to number 0 and an empty
// date.
bool Store::last_voucher(const std::string& cuit, int pto_vta, int cbte_tipo, LastVoucher* out) {
  Statement st(db_,
               "SELECT hasta, cbte_fch FROM vouchers WHERE cuit=?1 AND "
               "pto_vta=?2 AND cbte_tipo=?3 UNION ALL "
               "SELECT hasta, cbte_fch FROM informed WHERE cuit=?1 AND "
               "pto_vta=?2 AND cbte_tipo=?3 ORDER BY hasta DESC LIMIT 1");
  st.text(1, cuit).integer(2, pto_vta).integer(3, cbte_tipo);
  const int rc = st.step();
  *out = LastVoucher();
  if (rc == SQLITE_ROW) {
    out->number = st.column_int(0);
    out->date = st.column_text(1);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Each of these tables has its own UNIQUE rule on the code, but nothing in the schema compares one
// table with another. This query covers that gap, so it has to run before a new code is stored.
bool Store::cae_taken(const std::string& cae, bool* taken) {
  Statement st(db_,
               "SELECT 1 FROM vouchers WHERE cae=?1 UNION ALL "
               "SELECT 1 FROM caeas WHERE caea=?1 UNION ALL "
               "SELECT 1 FROM fex_vouchers WHERE cae=?1");
  st.text(1, cae);
  const int rc = st.step();
  *taken = rc == SQLITE_ROW;
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The two tables have the same ten columns in the same order, which lets one set of bindings serve
// both. Any `emision_tipo` other than "CAEA" goes to vouchers. A row with the same issuer, point
// of sale, type and `desde` as one in that table is refused, and the result is false.
bool Store::add_voucher(const VoucherRecord& v) {
  Statement st(db_, v.emision_tipo == "CAEA"
                        ? "INSERT INTO informed VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)"
                        : "INSERT INTO vouchers VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
  st.text(1, v.cuit).integer(2, v.pto_vta).integer(3, v.cbte_tipo);
  st.integer(4, v.desde).integer(5, v.hasta).text(6, v.cbte_fch);
  st.text(7, v.cae).text(8, v.cae_vto).text(9, v.fch_proceso);
  st.text(10, v.detail_xml);
  return st.step() == SQLITE_DONE;
}

// A record covers a range of numbers, so any number inside it matches: 12 finds the voucher stored
// as 10 to 15. The literal in the eighth column tells which table the row came from and becomes
// `emision_tipo`. Only the first row is read, and `*out` is untouched when there is none.
bool Store::find_voucher(const std::string& cuit, int pto_vta, int cbte_tipo, long long number,
                         VoucherRecord* out, bool* found) {
  Statement st(db_,
               "SELECT desde, hasta, cbte_fch, cae, cae_vto, fch_proceso, "
               "detail_xml, 'CAE' FROM vouchers WHERE cuit=?1 AND pto_vta=?2 AND "
               "cbte_tipo=?3 AND desde<=?4 AND hasta>=?4 UNION ALL "
               "SELECT desde, hasta, cbte_fch, caea, caea_vto, fch_proceso, "
               "detail_xml, 'CAEA' FROM informed WHERE cuit=?1 AND pto_vta=?2 AND "
               "cbte_tipo=?3 AND desde<=?4 AND hasta>=?4");
  st.text(1, cuit).integer(2, pto_vta).integer(3, cbte_tipo).integer(4, number);
  const int rc = st.step();
  *found = rc == SQLITE_ROW;
  if (*found) {
    out->cuit = cuit;
    out->pto_vta = pto_vta;
    out->cbte_tipo = cbte_tipo;
    out->desde = st.column_int(0);
    out->hasta = st.column_int(1);
    out->cbte_fch = st.column_text(2);
    out->cae = st.column_text(3);
    out->cae_vto = st.column_text(4);
    out->fch_proceso = st.column_text(5);
    out->detail_xml = st.column_text(6);
    out->emision_tipo = st.column_text(7);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Fails if the issuer already has a CAEA for this periodo and orden, or if the code itself is
// already in the table for anyone.
bool Store::add_caea(const CaeaRecord& c) {
  Statement st(db_, "INSERT INTO caeas VALUES(?1,?2,?3,?4,?5,?6,?7,?8)");
  st.text(1, c.cuit).integer(2, c.periodo).integer(3, c.orden).text(4, c.caea);
  st.text(5, c.vig_desde).text(6, c.vig_hasta).text(7, c.tope_inf);
  st.text(8, c.fch_proceso);
  return st.step() == SQLITE_DONE;
}

namespace {

// read_caea picks columns by position, so the order here and the indexes there must change
// together. The trailing space lets a WHERE clause be appended directly.
const char kCaeaColumns[] =
    "SELECT cuit, periodo, orden, caea, vig_desde, vig_hasta, tope_inf, "
    "fch_proceso FROM caeas ";

// Expects a statement built on kCaeaColumns with its parameters bound but not yet stepped. It
// reads one row at most, which is enough because both lookups match on a unique key.
bool read_caea(Statement& st, CaeaRecord* out, bool* found) {
  const int rc = st.step();
  *found = rc == SQLITE_ROW;
  if (*found) {
    out->cuit = st.column_text(0);
    out->periodo = st.column_int(1);
    out->orden = st.column_int(2);
    out->caea = st.column_text(3);
    out->vig_desde = st.column_text(4);
    out->vig_hasta = st.column_text(5);
    out->tope_inf = st.column_text(6);
    out->fch_proceso = st.column_text(7);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace

bool Store::find_caea(const std::string& cuit, long long periodo, long long orden, CaeaRecord* out,
                      bool* found) {
  // The joined string is a temporary that lives until the constructor returns. That is long
  // enough, since SQLite does not need the SQL text after preparing it.
  Statement st(db_,
               (std::string(kCaeaColumns) + "WHERE cuit=?1 AND periodo=?2 AND orden=?3").c_str());
  st.text(1, cuit).integer(2, periodo).integer(3, orden);
  return read_caea(st, out, found);
}

// Matching on the issuer too means that a code granted to someone else is reported as not found.
bool Store::find_caea_code(const std::string& cuit, const std::string& caea, CaeaRecord* out,
                           bool* found) {
  Statement st(db_, (std::string(kCaeaColumns) + "WHERE cuit=?1 AND caea=?2").c_str());
  st.text(1, cuit).text(2, caea);
  return read_caea(st, out, found);
}

// A count yields a row even when nothing matches, so zero vouchers is a success with `*n` 0. Any
// other outcome is a failure and leaves `*n` unchanged.
bool Store::count_informed(const std::string& cuit, const std::string& caea, long long pto_vta,
                           long long* n) {
  Statement st(db_,
               "SELECT count(*) FROM informed WHERE cuit=?1 AND caea=?2 AND "
               "pto_vta=?3");
  st.text(1, cuit).text(2, caea).integer(3, pto_vta);
  if (st.step() != SQLITE_ROW) return false;
  *n = st.column_int(0);
  return true;
}

// The primary key allows one report per issuer, CAEA and point of sale; repeating it returns
// false.
bool Store::add_no_activity(const std::string& cuit, const NoActivity& r) {
  Statement st(db_, "INSERT INTO no_activity VALUES(?1,?2,?3,?4)");
  st.text(1, cuit).text(2, r.caea).integer(3, r.pto_vta).text(4, r.fch_proceso);
  return st.step() == SQLITE_DONE;
}

// With `pto_vta` 0 the first half of the OR is true for every row, so all points of sale are
// listed; with 5, only rows for 5 pass. Rows are appended to `*out` without clearing it.
bool Store::no_activity(const std::string& cuit, const std::string& caea, long long pto_vta,
                        std::vector<NoActivity>* out) {
  Statement st(db_,
               "SELECT caea, pto_vta, fch_proceso FROM no_activity WHERE "
               "cuit=?1 AND caea=?2 AND (?3=0 OR pto_vta=?3) ORDER BY pto_vta");
  st.text(1, cuit).text(2, caea).integer(3, pto_vta);
  int rc;
  while ((rc = st.step()) == SQLITE_ROW) {
    NoActivity r;
    r.caea = st.column_text(0);
    r.pto_vta = st.column_int(1);
    r.fch_proceso = st.column_text(2);
    out->push_back(r);
  }
  // The loop also ends on an error, so only SQLITE_DONE means the list is complete. After a
  // failure `*out` may hold the rows read so far.
  return rc == SQLITE_DONE;
}

// Export vouchers carry a single number rather than a range, so the highest `nro` is the last one.
// As in last_voucher, no rows gives number 0 and an empty date.
bool Store::fex_last(const std::string& cuit, int pto_vta, int cbte_tipo, LastVoucher* out) {
  Statement st(db_,
               "SELECT nro, cbte_fch FROM fex_vouchers WHERE cuit=?1 AND pto_vta=?2 AND "
               "cbte_tipo=?3 ORDER BY nro DESC LIMIT 1");
  st.text(1, cuit).integer(2, pto_vta).integer(3, cbte_tipo);
  const int rc = st.step();
  *out = LastVoucher();
  if (rc == SQLITE_ROW) {
    out->number = st.column_int(0);
    out->date = st.column_text(1);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Returns false if the number is already used for this issuer, point of sale and type, or if the
// CAE is already in this table.
bool Store::fex_add_voucher(const FexRecord& v) {
  Statement st(db_, "INSERT INTO fex_vouchers VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
  st.text(1, v.cuit).integer(2, v.pto_vta).integer(3, v.cbte_tipo).integer(4, v.nro);
  st.text(5, v.cbte_fch).text(6, v.cae).text(7, v.cae_vto).text(8, v.fch_proceso);
  st.text(9, v.cmp_xml);
  return st.step() == SQLITE_DONE;
}

bool Store::fex_find_voucher(const std::string& cuit, int pto_vta, int cbte_tipo, long long nro,
                             FexRecord* out, bool* found) {
  Statement st(db_,
               "SELECT cbte_fch, cae, cae_vto, fch_proceso, cmp_xml FROM fex_vouchers "
               "WHERE cuit=?1 AND pto_vta=?2 AND cbte_tipo=?3 AND nro=?4");
  st.text(1, cuit).integer(2, pto_vta).integer(3, cbte_tipo).integer(4, nro);
  const int rc = st.step();
  *found = rc == SQLITE_ROW;
  if (*found) {
    out->cuit = cuit;
    out->pto_vta = pto_vta;
    out->cbte_tipo = cbte_tipo;
    out->nro = nro;
    out->cbte_fch = st.column_text(0);
    out->cae = st.column_text(1);
    out->cae_vto = st.column_text(2);
    out->fch_proceso = st.column_text(3);
    out->cmp_xml = st.column_text(4);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// MAX over no rows is NULL, which COALESCE turns into 0, so a new issuer still gets a row. That is
// why only SQLITE_ROW counts as success here. On failure `*id` is 0 as well, so the return value
// must be checked first.
bool Store::fex_last_id(const std::string& cuit, long long* id) {
  Statement st(db_, "SELECT COALESCE(MAX(id), 0) FROM fex_requests WHERE cuit=?1");
  st.text(1, cuit);
  const int rc = st.step();
  *id = rc == SQLITE_ROW ? st.column_int(0) : 0;
  return rc == SQLITE_ROW;
}

// The Id is looked up per issuer, so two issuers may use the same one. `*answer_xml` is written
// only when a stored answer is found.
bool Store::fex_find_request(const std::string& cuit, long long id, std::string* answer_xml,
                             bool* found) {
  Statement st(db_, "SELECT answer_xml FROM fex_requests WHERE cuit=?1 AND id=?2");
  st.text(1, cuit).integer(2, id);
  const int rc = st.step();
  *found = rc == SQLITE_ROW;
  if (*found) *answer_xml = st.column_text(0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// A plain INSERT never replaces a row: storing a second answer for the same issuer and Id returns
// false and the first answer stays.
bool Store::fex_add_request(const std::string& cuit, long long id, const std::string& answer_xml) {
  Statement st(db_, "INSERT INTO fex_requests VALUES(?1,?2,?3)");
  st.text(1, cuit).integer(2, id).text(3, answer_xml);
  return st.step() == SQLITE_DONE;
}

}  // namespace sbx
