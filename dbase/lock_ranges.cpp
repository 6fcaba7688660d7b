/*
 * Tabulates, for each convention, where it locks a record, the whole file and an append, and the
 * band that holds them all.
 */
#include "dbase/lock_ranges.h"

#include "dbase/layer.h"

namespace vandrel::dbase {
namespace {

constexpr uint64_t kClipper = 1000000000;
constexpr uint64_t kFoxPro = 0x7FFFFFFE;
constexpr uint64_t kClipperExtended = 4000000000;
// FoxPro counts down from its file byte; a table of this many records is
// far beyond what FoxPro opens.
constexpr uint64_t kFoxProRecords = 0x07FFFFFE;

ByteRange ClipperRecord(uint32_t n) { return {kClipper + n, 1}; }
// Counts downwards: record 1 is at 0x7FFFFFFD, just below the file byte, which is also record 0's
// place.
ByteRange FoxProRecord(uint32_t n) { return {kFoxPro - n, 1}; }
ByteRange ClipperExtendedRecord(uint32_t n) { return {kClipperExtended + n, 1}; }

}  // namespace

const std::vector<LockConvention>& LockConventions() {
  // The FoxPro band starts at its lowest record, 0x78000000, and the + 1 takes in the file byte at
  // 0x7FFFFFFE.
  static const std::vector<LockConvention> conventions = {
      {"Clipper", ClipperRecord, {kClipper, kClipper}, ClipperRecord(0), {kClipper, kClipper}},
      {"FoxPro",
       FoxProRecord,
       {kFoxPro, 1},
       FoxProRecord(0),
       {kFoxPro - kFoxProRecords, kFoxProRecords + 1}},
      {"Clipper 5.3/Harbour",
       ClipperExtendedRecord,
       {kClipperExtended, (uint64_t{1} << 32) - kClipperExtended},
       ClipperExtendedRecord(0),
       {kClipperExtended, (uint64_t{1} << 32) - kClipperExtended}},
  };
  return conventions;
}

}  // namespace vandrel::dbase
