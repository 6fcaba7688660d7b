// The parameter kinds the operation tables (component/api/*_operations.def)
// are written in, and what each kind is on either side of the interface.
// An interface, or a class that spells out its operations, derives from
// the kinds of its side, so that the table's parameter lists read right in
// its scope.
#ifndef VANDREL_COMPONENT_API_OPERATION_TYPES_H_
#define VANDREL_COMPONENT_API_OPERATION_TYPES_H_

#include <cstdint>
#include <string>

#include "com/unknown.h"

// The component's own C++ code: UTF-8 texts, fixed-width integers.
struct NativeOperationTypes {
  using Long = int32_t;             // a 32-bit integer
  using Text = const std::string&;  // a text given
  using TextOut = std::string*;     // a text handed back
  using LongOut = int32_t*;         // an integer handed back
  using DoubleOut = double*;        // a number handed back
  using Flag = VARIANT_BOOL*;       // a yes/no handed back
};

#ifdef _WIN32
// The COM boundary: BSTR texts, LONG integers.
struct ComOperationTypes {
  using Long = LONG;
  using Text = BSTR;
  using TextOut = BSTR*;
  using LongOut = LONG*;
  using DoubleOut = double*;
  using Flag = VARIANT_BOOL*;
};
#endif

#endif  // VANDREL_COMPONENT_API_OPERATION_TYPES_H_
