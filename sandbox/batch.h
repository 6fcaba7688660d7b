// A batch: FECAESolicitar's FeCAEReq, or FECAEARegInformativo's
// FeCAEARegInfReq. One point of sale and type, up to RegXReq details that
// AFIP takes in order, each against the number and date of the last one
// granted before it; and the answer, one detail response each.
#ifndef VANDREL_SANDBOX_BATCH_H_
#define VANDREL_SANDBOX_BATCH_H_

#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

#include "sandbox/voucher.h"

namespace sbx {

struct BatchRequest {
  bool caea = false;  // FECAEARegInformativo
  long long cant = 0, pto = 0, tipo = 0;
  std::vector<pugi::xml_node> dets;
  std::vector<VoucherRequest> vouchers;
  std::vector<std::string> caea_codes;  // each detail's CAEA
};

// What one detail got: its date, and either its code (CAE or CAEA) with
// its due date, or the reasons it has none.
struct Verdict {
  std::string date;
  std::vector<Observation> obs;
  std::string code, code_vto;  // empty when refused
};

// False when a field does not parse; `error` then says which.
bool read_batch(pugi::xml_node op, bool caea, BatchRequest* req, std::string* error);

// The request-level refusal (an Errors block), or "" when the header holds.
std::string check_batch_header(const BatchRequest& req, long long reg_x_req);

// A point of sale and voucher type, checked, or the Errors that refuse them.
std::string check_pto_tipo(long long pto_vta, long long cbte_tipo);

// Judges the details in order, at most `limit` of them (-1: all). `extra`
// adds an operation's own observations for detail i; `keep` records a
// detail without any and fills its code. The next detail must then follow
// it. False when `keep` failed (the store).
bool judge_in_order(const BatchRequest& req, RuleContext ctx, long long limit,
                    const std::function<void(size_t, std::vector<Observation>*)>& extra,
                    const std::function<bool(size_t, Verdict*)>& keep,
                    std::vector<Verdict>* verdicts);

std::string cab_resp(const std::string& cuit, const BatchRequest& req,
                     const std::string& fch_proceso, const char* resultado);

// FeCabResp and FeDetResp once every detail has its verdict; `outcome`
// gets a line for the log.
std::string batch_answer(const std::string& cuit, const BatchRequest& req,
                         const std::string& fch_proceso, const std::vector<Verdict>& verdicts,
                         std::string* outcome);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_BATCH_H_
