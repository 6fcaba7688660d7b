/*
 * Holds the parameter tables as constant arrays and serves them in two ways: fex_listed tells
 * whether a code exists, which the voucher rules rely on, and fex_table_xml writes a whole table
 * as an answer. Both work from a FexTable, which ties an operation's name to its rows and to the
 * element names of its answer, so a new table needs an array and an entry in kTables but no new
 * code.
 */
#include "sandbox/fex_params.h"

#include "sandbox/xml.h"

namespace sbx {
namespace {

// Rows are pairs of code and description closed by nullptr. The loops step two at a time, so a
// missing description would make them jump over the end. check_header compares these three codes
// itself, so one added here is listed but still refused in a voucher.
const char* const kCbteTipo[] = {"19",   "Factura de Exportacion",
                                 "20",   "Nota de Debito por Operaciones con el Exterior",
                                 "21",   "Nota de Credito por Operaciones con el Exterior",
                                 nullptr};
const char* const kTipoExpo[] = {
    "1", "Exportacion definitiva de Bienes", "2", "Servicios", "4", "Otros", nullptr};
const char* const kIncoterms[] = {"EXW", "EXW", "FCA", "FCA", "FAS", "FAS", "FOB",  "FOB",
                                  "CFR", "CFR", "CIF", "CIF", "CPT", "CPT", "CIP",  "CIP",
                                  "DAP", "DAP", "DPU", "DPU", "DDP", "DDP", nullptr};
const char* const kIdiomas[] = {"1", "Español", "2", "Ingles", "3", "Portugues", nullptr};
const char* const kUmed[] = {"1",  "kilogramos",   "2",    "metros",  "3",  "metro cuadrado",
                             "4",  "metro cubico", "5",    "litros",  "7",  "unidades",
                             "8",  "pares",        "9",    "docenas", "98", "otras unidades",
                             "99", "bonificacion", nullptr};
const char* const kPaises[] = {"200", "ARGENTINA", "202",  "BOLIVIA",  "203", "BRASIL",
                               "204", "CANADA",    "208",  "CHILE",    "212", "ESTADOS UNIDOS",
                               "218", "MEXICO",    "221",  "PARAGUAY", "222", "PERU",
                               "225", "URUGUAY",   nullptr};
// A country's CUIT stands for a buyer abroad without an Argentine one.
const char* const kPaisCuits[] = {"50000000016", "BRASIL - Persona Juridica", nullptr};
const char* const kMonedas[] = {
    "PES",  "Pesos Argentinos", "DOL", "Dolar Estadounidense", "012", "Real", "060", "Euro",
    nullptr};

// The prefix is read only when the rows are dated, so the undated tables leave it empty.
const FexTable kTables[] = {
    {"FEXGetPARAM_Cbte_Tipo", "ClsFEXResponse_Cbte_Tipo", "Cbte_Id", "Cbte_Ds", kCbteTipo, true,
     "Cbte"},
    {"FEXGetPARAM_Tipo_Expo", "ClsFEXResponse_Tex", "Tex_Id", "Tex_Ds", kTipoExpo, true, "Tex"},
    {"FEXGetPARAM_Incoterms", "ClsFEXResponse_Inc", "Inc_Id", "Inc_Ds", kIncoterms, true, "Inc"},
    {"FEXGetPARAM_Idiomas", "ClsFEXResponse_Idi", "Idi_Id", "Idi_Ds", kIdiomas, true, "Idi"},
    {"FEXGetPARAM_UMed", "ClsFEXResponse_UMed", "Umed_Id", "Umed_Ds", kUmed, true, "Umed"},
    {"FEXGetPARAM_DST_pais", "ClsFEXResponse_DST_pais", "DST_Codigo", "DST_Ds", kPaises, false, ""},
    {"FEXGetPARAM_DST_CUIT", "ClsFEXResponse_DST_cuit", "DST_CUIT", "DST_Ds", kPaisCuits, false,
     ""},
    {"FEXGetPARAM_MON", "ClsFEXResponse_Mon", "Mon_Id", "Mon_Ds", kMonedas, true, "Mon"},
};

}  // namespace

// The pointer leads into a constant table, so it stays valid and the caller must not free it.
const FexTable* fex_table(const std::string& op) {
  for (const FexTable& t : kTables)
    if (op == t.op) return &t;
  return nullptr;
}

bool fex_listed(const char* op, const std::string& id) {
  const FexTable* t = fex_table(op);
  // An unknown operation lists nothing, so a misspelt name at a call makes every code look
  // invalid.
  if (!t) return false;
  for (const char* const* r = t->rows; *r; r += 2)
    if (id == r[0]) return true;
  return false;
}

std::string fex_table_xml(const FexTable& t) {
  std::string out;
  for (const char* const* r = t.rows; *r; r += 2) {
    std::string row = element(t.id_name, r[0]) + element(t.ds_name, r[1]);
    if (t.dated) {
      const std::string p = t.date_prefix;
      // Every dated row gets the same start, and the word NULL as its end. For the prefix "Mon"
      // the names are Mon_vig_desde and Mon_vig_hasta.
      row += element((p + "_vig_desde").c_str(), "20100101") +
             element((p + "_vig_hasta").c_str(), "NULL");
    }
    out += std::string("<") + t.row + ">" + row + "</" + t.row + ">";
  }
  return out;
}

}  // namespace sbx
