// The failure that belongs to one voucher: it carries the voucher's key so
// that outcome reporting writes the message into that voucher's rows. The
// message is the exception's own; it is not kept twice.
#ifndef VANDREL_RUN_AFIP_ERROR_H_
#define VANDREL_RUN_AFIP_ERROR_H_

#include <cstdint>
#include <string>

#include "platform/exception.h"
#include "run/layer.h"

namespace vandrel::run {

class EAfipError : public Exception {
 public:
  // Note the order: type, point of sale, number. `afip_code` is AFIP's
  // code when the failure is AFIP's answer, 0 when it is vandrel's own.
  EAfipError(int32_t tipo, int32_t pos, int32_t nro, const std::string& Error,
             int32_t afip_code = 0)
      : Exception(Error), tipo_(tipo), nro_(nro), pos_(pos), afip_code_(afip_code) {}

  int32_t Tipo() const { return tipo_; }
  int32_t Pos() const { return pos_; }
  int32_t Nro() const { return nro_; }
  // What the result file's codigo tells.
  int32_t AfipCode() const { return afip_code_; }

 private:
  int32_t tipo_;
  int32_t nro_;
  int32_t pos_;
  int32_t afip_code_;
};

// A CAE that AFIP granted (or a look-up confirmed) but that could not be
// written into fact_e. Whoever raises it has already told it on every
// channel that could take it, so it ends the run with nothing more to
// report; it passes every handler that lets an EAfipError through.
class ECaeNotStored : public EAfipError {
 public:
  using EAfipError::EAfipError;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_AFIP_ERROR_H_
