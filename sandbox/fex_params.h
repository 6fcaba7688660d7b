// WSFEXv1's parameter tables, seeded with AFIP's published codes the shops
// and tests use, and the answers of the FEXGetPARAM_* operations.
#ifndef VANDREL_SANDBOX_FEX_PARAMS_H_
#define VANDREL_SANDBOX_FEX_PARAMS_H_

#include <string>

namespace sbx {

// The FEXGetPARAM_* table an operation lists, or nullptr when `op` is not
// one of the tables the sandbox holds.
struct FexTable {
  const char* op;           // "FEXGetPARAM_DST_pais"
  const char* row;          // "ClsFEXResponse_DST_pais"
  const char* id_name;      // "DST_Codigo"
  const char* ds_name;      // "DST_Ds"
  const char* const* rows;  // id, description, id, description, ..., nullptr
  bool dated;               // rows carry <X>_vig_desde / <X>_vig_hasta
  const char* date_prefix;  // "Mon" for Mon_vig_desde
};
const FexTable* fex_table(const std::string& op);

// Whether `id` is listed in the table of `op`.
bool fex_listed(const char* op, const std::string& id);

// The rows of `table` as its FEXResultGet holds them.
std::string fex_table_xml(const FexTable& table);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_FEX_PARAMS_H_
