// Cowsfex's look-ups: numbering, request Ids, an authorised voucher, the
// parameter tables and the service's state. All repeatable.
#include <exception>

#include "qorbix/wsfe/wsfex_object.h"

namespace qorbix {

// Answer must have an `error` with a code and a message, as the FEX answer structs do. *ok becomes
// true only when the answer arrived, was no fault, could be read and carried error code 0. `ok` is
// written unchecked, so callers test it for null first.
template <class Answer>
HRESULT WsfexObject::LookUp(const std::string& operation, const std::string& body,
                            bool (*read)(const SoapAnswer&, Answer*), Answer* got,
                            VARIANT_BOOL* ok) {
  *ok = VARIANT_FALSE;
  // Drops the results of the previous request of whatever kind, the CAE of an Authorize included,
  // so callers read what they need before the next look-up.
  ClearResults();
  SoapAnswer answer;
  HRESULT hr = Send(operation, body, true, true, &answer);
  if (Failed(hr)) return hr;
  if (answer.fault) return Refused(answer.fault_string, 0, ok);
  if (!read(answer, got)) return Unexpected(operation);
  if (got->error.code != 0) return Refused(got->error.message, got->error.code, ok);
  *ok = VARIANT_TRUE;
  return Ok();
}

HRESULT WsfexObject::LastNumber(int32_t point_of_sale, int32_t voucher_type, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    FexNumberAnswer got;
    HRESULT hr = LookUp("FEXGetLast_CMP", FexLastCmpBody(Auth(), point_of_sale, voucher_type),
                        ReadFexLastCmpAnswer, &got, ok);
    // The flag is tested and not hr, because a refusal also returns Ok(); last_number_ then stays
    // at the 0 ClearResults gave it.
    if (*ok) last_number_ = got.number;
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

// Gives 0 after a failed or refused LastNumber, and also once another request such as LastId has
// cleared the results.
HRESULT WsfexObject::LastNumberValue(double* number) {
  if (number == nullptr) return E_POINTER;
  *number = last_number_;
  return Ok();
}

HRESULT WsfexObject::LastId(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    FexNumberAnswer got;
    HRESULT hr = LookUp("FEXGetLast_ID", FexLastIdBody(Auth()), ReadFexLastIdAnswer, &got, ok);
    // Only last_id_ is filled here; the number of an earlier LastNumber was cleared inside LookUp.
    if (*ok) last_id_ = got.number;
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT WsfexObject::LastIdValue(double* id) {
  if (id == nullptr) return E_POINTER;
  *id = last_id_;
  return Ok();
}

HRESULT WsfexObject::Query(int32_t voucher_type, int32_t point_of_sale, double number,
                           VARIANT_BOOL* found) {
  if (found == nullptr) return E_POINTER;
  try {
    FexQueryAnswer got;
    HRESULT hr = LookUp("FEXGetCMP", FexQueryBody(Auth(), voucher_type, point_of_sale, number),
                        ReadFexQueryAnswer, &got, found);
    if (*found && !got.found) return Unexpected("FEXGetCMP");
    // Copied only on success, so after a refusal QueriedField finds an empty map and gives empty
    // texts.
    if (*found) queried_ = got.fields;
    return hr;
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT WsfexObject::QueriedField(const std::string& name, std::string* value) {
  if (value == nullptr) return E_POINTER;
  auto it = queried_.find(name);
  *value = it != queried_.end() ? it->second : std::string();
  return Ok();
}

// Repeats the steps of LookUp because ReadFexParamAnswer also needs the table's name and so does
// not fit LookUp's `read` pointer. An unknown table is turned down before ClearResults, which
// leaves the rows read earlier in place.
HRESULT WsfexObject::Parameters(const std::string& table, VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  // The name becomes the operation's: only AFIP's own tables go out.
  if (!IsFexParamTable(table))
    return Fail("Parameters: \"" + table + "\" no es una tabla de parametros de WSFEXv1",
                E_INVALIDARG);
  try {
    FexParamAnswer got;
    const std::string op = "FEXGetPARAM_" + table;
    *ok = VARIANT_FALSE;
    ClearResults();
    SoapAnswer answer;
    HRESULT hr = Send(op, FexParamBody(Auth(), table), true, true, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    if (!ReadFexParamAnswer(answer, table, &got)) return Unexpected(op);
    if (got.error.code != 0) return Refused(got.error.message, got.error.code, ok);
    // Replaces the rows as a whole; ParameterCount and ParameterField work on this copy without
    // asking the service again.
    rows_ = got.rows;
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

HRESULT WsfexObject::ParameterCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(rows_.size());
  return Ok();
}

// Rows count from 0: with three rows, 0 to 2 are accepted and 3 is E_INVALIDARG. An unknown column
// is no error and gives an empty text.
HRESULT WsfexObject::ParameterField(int32_t index, const std::string& name, std::string* value) {
  if (value == nullptr) return E_POINTER;
  if (index < 0 || static_cast<size_t>(index) >= rows_.size())
    return Fail("ParameterField: no hay fila " + std::to_string(index), E_INVALIDARG);
  const auto& row = rows_[static_cast<size_t>(index)];
  auto it = row.find(name);
  *value = it != row.end() ? it->second : std::string();
  return Ok();
}

HRESULT WsfexObject::ServiceStatus(VARIANT_BOOL* ok) {
  if (ok == nullptr) return E_POINTER;
  try {
    *ok = VARIANT_FALSE;
    ClearResults();
    const char* op = "FEXDummy";
    SoapAnswer answer;
    // No ticket is needed, so the state can be asked before Ticket is called; ServiceUrl must
    // still be set.
    HRESULT hr = Send(op, FexDummyBody(), true, false, &answer);
    if (Failed(hr)) return hr;
    if (answer.fault) return Refused(answer.fault_string, 0, ok);
    std::string down;
    if (!ReadFexDummyAnswer(answer, &down)) return Unexpected(op);
    // The service answered, so this is a refusal and not a failed call: the status is Ok(), *ok
    // stays false and the text names the servers that are down.
    if (!down.empty())
      return Refused("El servicio " + service_url_ + " responde, pero informa " + down, 0, ok);
    *ok = VARIANT_TRUE;
    return Ok();
  } catch (const std::exception& e) {
    return FailCall(e.what());
  }
}

}  // namespace qorbix
