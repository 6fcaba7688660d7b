// Another dBase program beside vandrel, taking the locks dBase applications
// take: fcntl locks, which wine's LockFileEx locks meet on the same bytes;
// built for Windows too, where `hold` takes LockFileEx locks (wine does not
// see a Linux process's locks), and `probe` is not built.
//
//   app_locks hold TABLE MARKER SECONDS CONVENTION RECORD...
//     locks each RECORD (from 1) of TABLE as the application of CONVENTION
//     (clipper, foxpro, clipper53) does, creates MARKER, keeps the locks
//     SECONDS, and exits.
//   app_locks append TABLE COUNT PAUSE_MS CONVENTION POS FIRST_NRO FECHA
//     appends COUNT single-row "B" vouchers (POS, numbers from FIRST_NRO,
//     FECHA) to fact_e TABLE as a dBase program does: it reads the count
//     from the header, writes the record and the end marker past the
//     counted records, waits PAUSE_MS, and only then writes the count. With
//     a CONVENTION it holds that convention's append lock (the byte of
//     record 0) for the whole append; with "none" it locks nothing, as
//     python3-dbf and plain dBase programs do. Linux only.
//   app_locks probe TABLE STOP REPORT
//     until STOP exists, looks again and again at every byte the
//     conventions lock and at vandrel's own lock, and writes into REPORT
//     "samples=N during=N held=N moments=N": the looks, those made while
//     vandrel held its own lock (a statement was running), the bytes found
//     locked for longer than a record's write (each named on a line of its
//     own), and the record bytes found locked for a moment only.
//
// The conventions are written out here from the guide's table, not taken
// from vandrel's code, so that a wrong range there is caught.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Range {
  uint64_t start, length;
};

const uint64_t kOwnLock = uint64_t{1} << 62;  // vandrel's, per docs/locks.md

Range RecordByte(const std::string& convention, uint64_t n) {
  if (convention == "clipper") return {1000000000 + n, 1};
  if (convention == "foxpro") return {0x7FFFFFFE - n, 1};
  if (convention == "clipper53") return {4000000000 + n, 1};
  std::fprintf(stderr, "app_locks: unknown convention %s\n", convention.c_str());
  std::exit(2);
}

// Every byte each convention may lock: record locks and whole-file locks.
const std::vector<Range> kBands = {
    {1000000000, 1000000000},
    {0x7FFFFFFE - 0x07FFFFFE, 0x07FFFFFF},
    {4000000000, (uint64_t{1} << 32) - 4000000000},
};

#ifdef _WIN32
int Hold(char** argv, int argc) {
  HANDLE h = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 2;
  for (int i = 6; i < argc; ++i) {
    Range r = RecordByte(argv[5], std::strtoull(argv[i], nullptr, 10));
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(r.start);
    o.OffsetHigh = static_cast<DWORD>(r.start >> 32);
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o)) return 2;
  }
  std::ofstream(argv[3]).close();
  Sleep(static_cast<DWORD>(std::atoi(argv[4])) * 1000);
  return 0;
}
#else
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The first lock of another process that keeps `r` from being locked
// exclusively; false when there is none.
bool Conflict(int fd, Range r, Range* found) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(r.start);
  fl.l_len = static_cast<off_t>(r.length);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
    std::perror("app_locks: F_OFD_GETLK");
    std::exit(2);
  }
  if (fl.l_type == F_UNLCK) return false;
  *found = {static_cast<uint64_t>(fl.l_start), static_cast<uint64_t>(fl.l_len)};
  return true;
}

int Hold(char** argv, int argc) {
  int fd = open(argv[2], O_RDWR);
  if (fd < 0) return 2;
  for (int i = 6; i < argc; ++i) {
    Range r = RecordByte(argv[5], std::strtoull(argv[i], nullptr, 10));
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(r.start);
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_SETLKW, &fl) != 0) return 2;
  }
  std::ofstream(argv[3]).close();
  std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[4])));
  return 0;
}

uint32_t Little(const unsigned char* p, int width) {
  uint32_t v = 0;
  for (int i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// One record of the table whose header is `head`, with `values` by field
// name (numbers right-aligned, the rest left-aligned), blanks elsewhere.
std::string MakeRecord(const std::string& head, const std::vector<std::string>& values) {
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  std::string record(Little(h + 10, 2), ' ');
  size_t offset = 1;
  for (size_t at = 32; at + 32 <= head.size() && h[at] != 0x0D; at += 32) {
    const std::string name(head.c_str() + at);
    const char type = head[at + 11];
    const size_t length = h[at + 16];
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
      if (values[i] != name) continue;
      std::string v = values[i + 1].substr(0, length);
      if (type == 'N') v.insert(0, length - v.size(), ' ');
      record.replace(offset, v.size(), v);
    }
    offset += length;
  }
  return record;
}

bool LockWait(int fd, Range r, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(r.start);
  fl.l_len = static_cast<off_t>(r.length);
  return fcntl(fd, F_OFD_SETLKW, &fl) == 0;
}

int Append(char** argv) {
  int fd = open(argv[2], O_RDWR);
  if (fd < 0) return 2;
  const int count = std::atoi(argv[3]);
  const auto pause = std::chrono::milliseconds(std::atoi(argv[4]));
  const std::string convention = argv[5];
  const bool locks = convention != "none";
  const Range lock = locks ? RecordByte(convention, 0) : Range{0, 0};
  for (int i = 0; i < count; ++i) {
    if (locks && !LockWait(fd, lock, F_WRLCK)) return 2;
    std::string head(65536, '\0');
    head.resize(std::max<ssize_t>(0, pread(fd, &head[0], head.size(), 0)));
    if (head.size() < 32) return 2;
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    const uint32_t counted = Little(h + 4, 4);
    head.resize(std::min<size_t>(head.size(), Little(h + 8, 2)));
    const std::string record =
        MakeRecord(head, {"TIPO_COMP", "6", "POS", argv[6], "NRO",
                          std::to_string(std::atoi(argv[7]) + i), "CUIT", "0", "TIPODOC", "99",
                          "FECHA", argv[8], "TOTAL", "0", "PARCIAL", "100", "IVA", "21"}) +
        "\x1A";
    const off_t at = static_cast<off_t>(head.size()) + off_t{counted} * (record.size() - 1);
    if (pwrite(fd, record.data(), record.size(), at) != static_cast<ssize_t>(record.size()))
      return 2;
    std::this_thread::sleep_for(pause);
    const unsigned char n[4] = {static_cast<unsigned char>(counted + 1),
                                static_cast<unsigned char>((counted + 1) >> 8),
                                static_cast<unsigned char>((counted + 1) >> 16),
                                static_cast<unsigned char>((counted + 1) >> 24)};
    if (pwrite(fd, n, 4, 4) != 4) return 2;
    if (locks) LockWait(fd, lock, F_UNLCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

int Probe(char** argv) {
  int fd = open(argv[2], O_RDONLY);
  if (fd < 0) return 2;
  long samples = 0, during = 0, held = 0, moments = 0;
  std::string named;
  while (!Exists(argv[3])) {
    Range own;
    if (Conflict(fd, {kOwnLock, 1}, &own)) ++during;
    for (const Range& band : kBands) {
      Range found;
      if (!Conflict(fd, band, &found)) continue;
      // vandrel holds a record's byte while it writes that record, as the
      // application itself would: a moment, never a stay.
      bool stays = found.length != 1;
      for (int look = 0; look < 3 && !stays; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Range again;
        stays = Conflict(fd, found, &again);
      }
      if (stays) {
        ++held;
        named += std::to_string(found.start) + "+" + std::to_string(found.length) + "\n";
      } else {
        ++moments;
      }
    }
    ++samples;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  std::ofstream(argv[4]) << "samples=" << samples << " during=" << during << " held=" << held
                         << " moments=" << moments << "\n"
                         << named;
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 7 && std::strcmp(argv[1], "hold") == 0) return Hold(argv, argc);
#ifndef _WIN32
  if (argc == 5 && std::strcmp(argv[1], "probe") == 0) return Probe(argv);
  if (argc == 9 && std::strcmp(argv[1], "append") == 0) return Append(argv);
#endif
  std::fprintf(stderr,
               "usage: app_locks hold TABLE MARKER SECONDS CONVENTION RECORD...\n"
               "       app_locks probe TABLE STOP REPORT\n"
               "       app_locks append TABLE COUNT PAUSE_MS CONVENTION POS FIRST_NRO FECHA\n");
  return 2;
}
