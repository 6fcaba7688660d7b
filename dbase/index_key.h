// The keys an index keeps for a field's bytes: 64-bit integers, never
// strings. Numbers (N, F, and logicals as 1 and 0) map to keys in their
// order, so that a range of values is a range of keys; text (C, D) maps
// to a hash, which serves equality only. Equal values as SQLite compares
// them always have equal keys; equal keys may still be different texts,
// which is why whoever reads through an index checks every record again.
#ifndef VANDREL_DBASE_INDEX_KEY_H_
#define VANDREL_DBASE_INDEX_KEY_H_

#include <cstddef>
#include <cstdint>

#include "dbase/dbf_format.h"

#include "dbase/layer.h"

namespace vandrel::dbase {

using Key = uint64_t;

// True when the field's keys follow the order of its values.
bool Ordered(const Field& field);

Key NumberKey(double value);
Key TextKey(const char* bytes, size_t length);

// The key of a field's bytes in a record. False for a blank field (NULL
// equals nothing) and for bytes that are no value of the field's type.
bool FieldKey(const Field& field, const char* bytes, Key* key);

}  // namespace vandrel::dbase

#endif  // VANDREL_DBASE_INDEX_KEY_H_
