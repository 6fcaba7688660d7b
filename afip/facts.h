// AFIP's facts that vandrel and the component act on, written once: the
// voucher types with their class letter and kind, the buyer's VAT
// conditions each class takes, and the answer codes the code reacts to.
// The sandbox keeps its own copy on purpose: it is the independent peer
// these are checked against.
#ifndef VANDREL_AFIP_FACTS_H_
#define VANDREL_AFIP_FACTS_H_

#include <cstdint>
#include <vector>

namespace afip {

enum class Kind { kInvoice, kDebitNote, kCreditNote };

struct VoucherType {
  int32_t code;  // CbteTipo
  char letter;   // 'A', 'B', 'C' or 'M'
  Kind kind;
  // A MiPyME credit invoice ("Factura de Credito Electronica", FCE) or one
  // of its notes.
  bool fce;
};

// The row of `code`; nullptr for a type the table does not hold.
const VoucherType* FindVoucherType(int32_t code);

// The class letter of `code`; 0 for a type the table does not hold.
char LetterOf(int32_t code);

// Class C vouchers, FCE ones included, itemise no VAT: AFIP refuses an Iva
// block on them.
bool IsClassC(int32_t code);

// Any of the nine FCE vouchers (201-203, 206-208, 211-213).
bool IsFce(int32_t code);
// The FCE invoices themselves (201, 206, 211), which carry the issuer's CBU
// and the transfer option.
bool IsFceInvoice(int32_t code);
// Their debit and credit notes, which say whether they annul the invoice.
bool IsFceNote(int32_t code);

// Export vouchers (19 invoice, 20 debit note, 21 credit note), which only
// WSFEXv1 takes, numbered apart from WSFEv1's.
bool IsExport(int32_t code);

// Buyer's VAT conditions (CondicionIVAReceptorId) the code chooses itself.
constexpr int32_t kRegisteredBuyer = 1;  // "Responsable Inscripto"
constexpr int32_t kFinalConsumer = 5;

// The buyer's VAT conditions a voucher of class `letter` takes, ascending;
// empty for a letter the table does not hold. M takes A's buyers.
std::vector<int32_t> ConditionsOf(char letter);

// AFIP's answer codes.
constexpr int32_t kBadTicket = 600;          // token or sign invalid or expired
constexpr int32_t kWrongCuit = 601;          // the CUIT in Auth is not the ticket's
constexpr int32_t kNoneFound = 602;          // "No existen datos en nuestros registros..."
constexpr int32_t kTooManyVouchers = 10004;  // more details than FECompTotXRequest allows
constexpr int32_t kNumberOrDate = 10016;     // number or date does not follow on
constexpr int32_t kExportIdNotNew = 1640;    // WSFEXv1: an Id AFIP never stored, not above its last
constexpr int32_t kCaeaAlreadyGranted = 10302;  // the period's CAEA was granted before
constexpr int32_t kCaeaPastDeadline = 10305;    // informed after the period's deadline
constexpr int32_t kNoActivityReported = 10307;  // "no activity" was reported already

}  // namespace afip

#endif  // VANDREL_AFIP_FACTS_H_
