#include "dbase/dbf_file.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/exception.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

// A wait shorter than this is the ordinary give and take of two programs
// sharing the tables, not worth a word.
constexpr auto kQuietWait = std::chrono::seconds(1);

std::vector<ByteRange> RecordRanges(uint32_t recno) {
  std::vector<ByteRange> ranges;
  for (const LockConvention& c : LockConventions()) ranges.push_back(c.record(recno + 1));
  return ranges;
}

// Where each convention's programs add their records.
std::vector<ByteRange> AppendRanges() {
  std::vector<ByteRange> ranges;
  for (const LockConvention& c : LockConventions()) ranges.push_back(c.append);
  return ranges;
}

// How long a record that another program wrote past the count may stay
// uncounted before an append of ours takes its place: a writer that takes
// no lock counts its record a moment after writing it, while what a killed
// writer left is never counted.
constexpr auto kForeignAppendGrace = std::chrono::seconds(2);

// Every byte a convention locks: its whole-file lock and every record's.
std::vector<ByteRange> Bands() {
  std::vector<ByteRange> ranges;
  for (const LockConvention& c : LockConventions()) ranges.push_back(c.band);
  return ranges;
}

}  // namespace

std::string TableOfPath(const std::string& path) {
  size_t start = path.find_last_of("/\\");
  std::string name = path.substr(start == std::string::npos ? 0 : start + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::unique_ptr<File> File::Open(const std::string& path, const LockPatience* patience) {
  bool writable = true;
  auto file = std::make_unique<SysFile>();
  OpenResult opened = file->Open(path, SysFile::kReadWrite);
  if (opened == OpenResult::kDenied) {
    writable = false;
    opened = file->Open(path, SysFile::kReadOnly);
  }
  const std::string table = "La tabla " + TableOfPath(path) + " (" + path + ")";
  if (opened == OpenResult::kMissing)
    throw EDatabaseError("No se encuentra el archivo '" + path + "' de la tabla " +
                         TableOfPath(path) + ": cree las tablas en la carpeta de vandrel.");
  if (opened != OpenResult::kOpened)
    throw EDatabaseError(table + " no se puede abrir: " + LastErrorText() +
                         ". Revise los permisos del archivo y de su carpeta.");
  if (!file->IsRegular())
    throw EDatabaseError(table + " no es un archivo: deje en su lugar el archivo de la tabla.");
  return std::unique_ptr<File>(new File(std::move(file), writable, path, patience));
}

File::File(std::unique_ptr<SysFile> file, bool writable, std::string path,
           const LockPatience* patience)
    : file_(std::move(file)), writable_(writable), path_(std::move(path)), patience_(patience) {}

File::~File() = default;  // closing drops any lock still held

void File::Fail(const std::string& fault) const {
  throw EDatabaseError("La tabla " + TableOfPath(path_) + " (" + path_ + "): " + fault);
}

void File::FailFormat(const std::string& fault) const {
  Fail("no es un archivo dBase III que vandrel pueda usar: " + fault +
       ". Restaure la tabla desde la aplicacion o desde una copia.");
}

void File::FailIo(const std::string& what) const {
  Fail("no se pudo " + what + ": " + LastErrorText() +
       ". Revise el disco y los permisos del archivo.");
}

void File::Wait(const std::function<LockResult()>& attempt, uint32_t record) {
  static const LockPatience kDefault;
  const LockPatience& p = patience_ != nullptr ? *patience_ : kDefault;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline =
      p.deadline ? *p.deadline : start + std::chrono::seconds(std::max(0, p.seconds));
  const std::time_t since = std::time(nullptr);
  bool told = false;
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    LockResult result = attempt();
    if (result == LockResult::kLocked) return;
    if (result == LockResult::kFailed) FailIo("bloquear el archivo para usarlo");
    auto now = std::chrono::steady_clock::now();
    if (now > deadline) {
      auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
      Fail((record == 0
                ? std::string("otro programa la mantiene bloqueada")
                : "otro programa mantiene bloqueado su registro " + std::to_string(record)) +
           " desde hace " +
           (waited < 1 ? std::string("un momento") : std::to_string(waited) + " segundos") +
           ". Cierre ese programa, o espere a que termine, y ejecute lo mismo de nuevo.");
    }
    if (!told && now - start >= kQuietWait && p.on_wait) {
      p.on_wait(path_, record, since);
      told = true;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, decltype(pause)(20000));
  }
}

void File::Lock(LockKind kind) {
  Wait([&] { return file_->TryLock(kind); }, 0);
}

LockResult File::TryRanges(const std::vector<ByteRange>& ranges) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    LockResult result = file_->TryLockRange(ranges[i]);
    if (result == LockResult::kLocked) continue;
    while (i > 0) file_->UnlockRange(ranges[--i]);
    return result;
  }
  return LockResult::kLocked;
}

void File::UnlockRanges(const std::vector<ByteRange>& ranges) {
  for (const ByteRange& r : ranges) file_->UnlockRange(r);
}

void File::LockRecord(uint32_t recno) {
  const std::vector<ByteRange> ranges = RecordRanges(recno);
  Wait([&] { return TryRanges(ranges); }, recno + 1);
}

void File::UnlockRecord(uint32_t recno) { UnlockRanges(RecordRanges(recno)); }

void File::LockShared() {
  if (!Locked()) {
    Lock(LockKind::kShared);
    try {
      Refresh();
    } catch (...) {
      Lock(LockKind::kNone);
      throw;
    }
  }
  ++shared_;
}

void File::LockExclusive() {
  if (!writable_) Fail(WriteRefusal());
  if (exclusive_ == 0) {
    bool was_locked = Locked();
    Lock(LockKind::kExclusive);
    try {
      // Where the change from shared let go of the file for a moment,
      // another program may have written in between.
      if (!was_locked || !SysFile::kAtomicLockChange) Refresh();
      CheckWritable();
    } catch (...) {
      Lock(was_locked ? LockKind::kShared : LockKind::kNone);
      throw;
    }
  }
  ++exclusive_;
}

void File::ReleaseShared() {
  if (--shared_ == 0 && exclusive_ == 0) Lock(LockKind::kNone);
}

void File::ReleaseExclusive() {
  if (--exclusive_ > 0) return;
  // Taken while the lock still keeps others out, so that the stamp names
  // exactly the bytes this process left.
  Restamp();
  if (shared_ == 0) {
    Lock(LockKind::kNone);
    return;
  }
  Lock(LockKind::kShared);
  // The statement reading on sees what another program may have written
  // while the change let go of the file; the new stamp then tells the
  // index it is no longer ours.
  if (!SysFile::kAtomicLockChange) Refresh();
}

std::string File::WriteRefusal() const {
  if (!writable_)
    return "es de solo lectura: vandrel no puede escribir en ella. Dele permiso de escritura "
           "al usuario que ejecuta vandrel y ejecute lo mismo de nuevo.";
  if (header_.version == kVersionDbase3Memo || header_.HasMemo())
    return "tiene campos memo: vandrel puede leerla pero no escribir en ella. Quite los "
           "campos memo de la tabla en la aplicacion y ejecute lo mismo de nuevo.";
  return "";
}

void File::CheckWritable() const {
  std::string refusal = WriteRefusal();
  if (!refusal.empty()) Fail(refusal);
}

// The header as long as the last one was is read at once: one read per
// statement, a second only when the header grew.
void File::Refresh() {
  std::string bytes(std::max<size_t>(kHeaderPrefix, header_.header_length), '\0');
  int64_t n = file_->ReadAt(0, &bytes[0], bytes.size());
  if (n < 0) FailIo("leer el encabezado");
  bytes.resize(n);
  uint16_t length = 0;
  std::string fault = ParseHeaderLength(bytes, &length);
  if (!fault.empty()) FailFormat(fault);
  if (length > bytes.size()) {
    bytes.assign(length, '\0');
    n = file_->ReadAt(0, &bytes[0], bytes.size());
    if (n < 0) FailIo("leer el encabezado");
  }
  bytes.resize(std::min<size_t>(n, length));
  Header h;
  fault = ParseHeader(bytes, &h);
  if (!fault.empty()) FailFormat(fault);
  Restamp();
  if (static_cast<uint64_t>(stamp_.size) < h.DataEnd())
    FailFormat("el archivo esta cortado: el encabezado cuenta " + std::to_string(h.record_count) +
               " registros de " + std::to_string(h.record_length) + " bytes, que necesitan " +
               std::to_string(h.DataEnd()) + " bytes, pero el archivo tiene " +
               std::to_string(stamp_.size));
  header_ = std::move(h);
}

void File::Restamp() {
  // A stamp the system cannot tell matches nothing: whatever relies on it
  // starts over.
  if (!file_->GetStamp(&stamp_)) stamp_ = Stamp();
}

void File::Read(uint32_t first, uint32_t count, std::string* out) const {
  out->resize(size_t{count} * header_.record_length);
  Read(first, count, &(*out)[0]);
}

void File::Read(uint32_t first, uint32_t count, char* out) const {
  const uint64_t length = uint64_t{count} * header_.record_length;
  const uint64_t at = header_.header_length + uint64_t{first} * header_.record_length;
  int64_t n = file_->ReadAt(at, out, length);
  if (n < 0) FailIo("leer sus registros");
  if (static_cast<uint64_t>(n) < length)
    FailFormat("el archivo termina dentro del registro " +
               std::to_string(first + 1 + n / header_.record_length));
}

void File::WriteAt(uint64_t offset, const std::string& bytes) {
  if (!file_->WriteAt(offset, bytes.data(), bytes.size())) FailIo("escribir en ella");
}

void File::WriteDateAndCount() {
  int year, month, day;
  LocalDate(&year, &month, &day);
  WriteAt(1, EncodeDateAndCount(year, month, day, header_.record_count));
}

uint32_t File::Append(const std::string& record) {
  const std::vector<ByteRange> ranges = AppendRanges();
  Wait([&] { return TryRanges(ranges); }, 0);
  try {
    Recount();
    AwaitForeignAppend();
    AppendLocked(record);
  } catch (...) {
    UnlockRanges(ranges);
    throw;
  }
  UnlockRanges(ranges);
  return header_.record_count - 1;
}

bool File::Recount() {
  const Header before = header_;
  Refresh();
  if (!SameLayout(before, header_))
    Fail("sus columnas cambiaron mientras vandrel la usaba: ejecute lo mismo de nuevo.");
  return header_.record_count > before.record_count;
}

// A record past the count whose flag byte is not the end marker is one
// that another program is adding (ours hide behind the marker until they
// are whole). Once it is counted, ours goes after it. The byte is read
// each time, never judged by the file's size as last seen: a program that
// takes no lock may have added its record since.
void File::AwaitForeignAppend() {
  const auto give_up = std::chrono::steady_clock::now() + kForeignAppendGrace;
  for (;;) {
    const uint64_t end = header_.DataEnd();
    char flag = static_cast<char>(kEndMarker);
    if (file_->ReadAt(end, &flag, 1) != 1 || flag == static_cast<char>(kEndMarker) ||
        std::chrono::steady_clock::now() > give_up)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Recount();
  }
}

void File::AppendLocked(const std::string& record) {
  if (header_.record_count == UINT32_MAX)
    Fail("tiene todos los registros que un archivo dBase puede tener: vacie la tabla.");
  const uint64_t at = header_.DataEnd();
  // A write of a whole record can be cut short at a page boundary when the
  // process is killed. So the record goes in behind an end marker in its
  // own flag byte, which readers that stop at the marker never pass, and
  // only then is it made live (one byte) and counted. Whatever lay past it
  // stays: the count no longer reaches it, and readers stop at the marker.
  std::string hidden = record + static_cast<char>(kEndMarker);
  hidden[0] = static_cast<char>(kEndMarker);
  WriteAt(at, hidden);
  WriteAt(at, std::string(1, record[0]));
  ++header_.record_count;
  WriteDateAndCount();
  stamp_.size = std::max<int64_t>(stamp_.size, at + hidden.size());
}

void File::Rewrite(uint32_t recno, const std::string& record) {
  if (recno >= header_.record_count) Fail("no tiene el registro " + std::to_string(recno + 1));
  WriteAt(header_.header_length + uint64_t{recno} * header_.record_length, record);
}

void File::MarkDeleted(std::vector<uint32_t> recnos) {
  std::sort(recnos.begin(), recnos.end());
  for (uint32_t r : recnos) {
    if (r >= header_.record_count) Fail("no tiene el registro " + std::to_string(r + 1));
    LockRecord(r);
    try {
      WriteAt(header_.header_length + uint64_t{r} * header_.record_length,
              std::string(1, kDeleted));
    } catch (...) {
      UnlockRecord(r);
      throw;
    }
    UnlockRecord(r);
  }
}

// Every record goes: no application may hold one of them, nor the whole
// file, so every byte of every convention is taken first. The count makes
// the table empty; an end marker on the first record's flag byte stops the
// readers that read on to the marker instead of counting. The bytes stay,
// and the next appends write over them, so that fill-and-clear cycles keep
// the file at the size of its fullest fill.
void File::Empty() {
  const std::vector<ByteRange> ranges = Bands();
  Wait([&] { return TryRanges(ranges); }, 0);
  try {
    Recount();
    AwaitForeignAppend();
    header_.record_count = 0;
    WriteDateAndCount();
    WriteAt(header_.header_length, std::string(1, static_cast<char>(kEndMarker)));
  } catch (...) {
    UnlockRanges(ranges);
    throw;
  }
  UnlockRanges(ranges);
}

void File::Touch() {
  int year, month, day;
  LocalDate(&year, &month, &day);
  WriteAt(1, EncodeDateAndCount(year, month, day, header_.record_count).substr(0, 3));
}

}  // namespace vandrel::dbase
