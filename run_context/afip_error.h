// The failure that belongs to one voucher: it carries the voucher's key so
// that outcome reporting writes the message into that voucher's rows. The
// message is the exception's own; it is not kept twice.
#ifndef VANDREL_RUN_CONTEXT_AFIP_ERROR_H_
#define VANDREL_RUN_CONTEXT_AFIP_ERROR_H_

#include <cstdint>
#include <string>

#include "platform/exception.h"

class EAfipError : public Exception {
 public:
  // Note the order: type, point of sale, number.
  EAfipError(int32_t aTipo, int32_t aPos, int32_t aNro,
             const std::string& Error)
      : Exception(Error), FTipo(aTipo), FNro(aNro), FPos(aPos) {}

  int32_t Tipo() const { return FTipo; }
  int32_t Pos() const { return FPos; }
  int32_t Nro() const { return FNro; }

 private:
  int32_t FTipo;
  int32_t FNro;
  int32_t FPos;
};

#endif  // VANDREL_RUN_CONTEXT_AFIP_ERROR_H_
