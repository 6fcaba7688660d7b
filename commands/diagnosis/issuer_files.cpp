/*
 * Finds the certificate and key on disk, tests them as a pair and gathers what is wrong into one
 * result line. Each file is loaded into an IssuerFile whose problem text stays empty on success,
 * and the later steps go by that text. CheckPair parses the certificate and then tries the key
 * against it; CUIT and dates are looked at only once the certificate has been parsed. Problems
 * accumulate instead of stopping at the first, so one run can report a missing key and an expired
 * certificate together.
 */
#include "commands/diagnosis/issuer_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "key_pair/certificate.h"
#include "key_pair/key_pair.h"
#include "platform/exception.h"
#include "platform/rtl.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

namespace {

namespace fs = std::filesystem;

const char kCertificate[] = "certificado.crt";
const char kKey[] = "clave.key";
// As the component's login warns.
const std::time_t kWarnDays = 30;

// One of the two files, found as the component finds it: in the folder
// vandrel was started from, else in vandrel's own.
struct IssuerFile {
  explicit IssuerFile(const char* file) : name(file) {}
  std::string name;
  std::string path;   // "" when in neither folder
  std::string bytes;  // what it holds, once read
  std::string problem;

  ~IssuerFile() {
    // The key's text is overwritten before it is freed.
    for (char& c : bytes) c = '\0';
  }
};

// An empty result means the current folder could not be determined; Find then falls back to the
// bare relative name.
std::string Here() {
  std::error_code error;
  fs::path here = fs::current_path(error);
  return error ? std::string() : here.u8string();
}

// With the error_code overload a path that cannot be examined counts as no file instead of
// throwing. A folder of that name does not count either.
bool IsFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(fs::u8path(path), error);
}

void Find(const RunSettings& settings, IssuerFile* f) {
  const std::string here = Here();
  const std::string in_here = here.empty() ? f->name : (fs::u8path(here) / f->name).u8string();
  // app_dir is joined by plain concatenation, so it must already end with its separator.
  const std::string beside = settings.app_dir + f->name;
  // The starting folder wins when both hold the file. Find runs once per file, so the certificate
  // may come from one folder and the key from the other.
  if (IsFile(in_here)) f->path = in_here;
  else if (IsFile(beside)) f->path = beside;
  if (f->path.empty()) {
    f->problem = "No se encuentra " + f->name + " ni en " + (here.empty() ? "." : here) +
                 " ni en " + settings.app_dir + ": copie alli " +
                 (f->name == kKey ? "la clave con la que pidio el certificado"
                                  : "el certificado que entrego AFIP") +
                 ".";
    return;
  }
  std::ifstream in(fs::u8path(f->path), std::ios::binary);
  if (in) f->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad())
    f->problem = "No se puede leer " + f->path +
                 ": revise los permisos del archivo para el usuario que ejecuta vandrel.";
}

std::string Join(const std::vector<std::string>& sentences) {
  std::string text;
  for (const std::string& s : sentences) text += (text.empty() ? "" : " ") + s;
  return text;
}

// The CUIT arrives as a double; the cast gives plain digits to compare with the certificate's
// text, so 30000000007.0 becomes \"30000000007\".
std::string CuitText(double cuit) { return IntToStr(static_cast<int64_t>(cuit)); }

// The certificate's CUIT and dates against the run's; empty when they are
// right.
std::vector<std::string> DateAndCuitProblems(const CertificateFacts& c, double cuit,
                                             std::time_t now) {
  // CUIT and dates are judged independently, so one certificate can yield two sentences, the
  // CUIT's first.
  std::vector<std::string> problems;
  if (c.cuit.empty())
    problems.push_back(
        "El certificado no dice de que CUIT es (serialNumber \"CUIT ...\"): no es un "
        "certificado de AFIP para factura electronica.");
  else if (c.cuit != CuitText(cuit))
    problems.push_back("El certificado es de la CUIT " + c.cuit + ", no de la " + CuitText(cuit) +
                       ": use el certificado de esta CUIT o corrija -cuit.");
  if (now > c.not_after)
    problems.push_back("El certificado vencio el " + LocalDate(c.not_after) +
                       ": pida uno nuevo a AFIP (vandrel csr prepara el pedido) y reemplace " +
                       kCertificate + ".");
  else if (now < c.not_before)
    problems.push_back("El certificado es valido recien desde el " + LocalDate(c.not_before) +
                       ": revise la fecha y la hora de esta computadora.");
  return problems;
}

std::string Found(const CertificateFacts& c, const IssuerFile& cert, std::time_t now) {
  std::string found = cert.path + ", CUIT " + c.cuit + ", vence el " + LocalDate(c.not_after);
  // Whole days, rounded down: 2591999 seconds left give 29 and bring the warning, 2592000 give 30
  // and do not. An expired certificate has already become a problem by now, so the count is not
  // negative.
  const std::time_t days = (c.not_after - now) / 86400;
  if (days < kWarnDays)
    found += "; faltan " + std::to_string(days) + " dias: renuevelo antes de esa fecha";
  return found;
}

}  // namespace

std::string LocalDate(std::time_t when) {
  // std::localtime returns shared storage that a later call may overwrite, so the text is
  // formatted at once.
  std::tm* local = std::localtime(&when);
  if (local == nullptr) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", local);
  return text;
}

namespace {

// kNotAKey is for text that KeyPair::FromPem turns down; a match result other than kMatches is
// taken as kOtherKey.
enum class KeyFit { kFits, kOtherKey, kNotAKey };

// Whether the key of `key_pem` belongs to the readable certificate of
// `certificate_pem`.
KeyFit KeyFitsCertificate(const std::string& key_pem, const std::string& certificate_pem) {
  std::unique_ptr<KeyPair> key = KeyPair::FromPem(key_pem);
  if (!key) return KeyFit::kNotAKey;
  return key->MatchCertificate(certificate_pem) == CertificateMatch::kMatches ? KeyFit::kFits
                                                                              : KeyFit::kOtherKey;
}

// The problems of the certificate and key that were found; the crypto
// library not loading is one too.
void CheckPair(const IssuerFile& cert, const IssuerFile& key, CertificateFacts* facts,
               bool* readable, bool* pair, std::vector<std::string>* problems) {
  *readable = cert.problem.empty() && ReadCertificate(cert.bytes, facts);
  if (cert.problem.empty() && !*readable)
    problems->push_back(cert.path +
                        " no es un certificado en formato PEM (\"-----BEGIN "
                        "CERTIFICATE-----\"): descarguelo de nuevo de AFIP.");
  // Without a parsed certificate and a loaded key there is nothing to compare, so *pair stays
  // false. The reason is already among the problems.
  if (!*readable || !key.problem.empty()) return;
  switch (KeyFitsCertificate(key.bytes, cert.bytes)) {
    case KeyFit::kFits: *pair = true; break;
    case KeyFit::kNotAKey:
      problems->push_back(key.path +
                          " no es una clave privada RSA en formato PEM sin "
                          "contrasena.");
      break;
    case KeyFit::kOtherKey:
      problems->push_back("La clave " + key.path + " no corresponde al certificado " + cert.path +
                          ": use la clave con la que pidio ese certificado, "
                          "o pida un certificado nuevo para esta clave.");
      break;
  }
}

}  // namespace

CheckLine CheckIssuerFiles(const RunSettings& settings, std::time_t now, bool* pair) {
  *pair = false;
  IssuerFile cert(kCertificate), key(kKey);
  Find(settings, &cert);
  Find(settings, &key);
  std::vector<std::string> problems;
  for (const IssuerFile* f : {&cert, &key})
    if (!f->problem.empty()) problems.push_back(f->problem);
  CertificateFacts facts;
  bool readable = false;
  // An exception leaves *pair false, since it is set only after the match has returned. Clearing
  // readable then skips the CUIT and date checks, and the message added keeps the result from
  // being OK.
  try {
    CheckPair(cert, key, &facts, &readable, pair, &problems);
  } catch (const Exception& e) {
    // libcrypto is loaded only now: a machine without it is told so.
    readable = false;
    problems.push_back(e.Message());
  }
  if (readable) {
    // These problems fail the check but leave *pair as it is, so RunDiagnosis still tries a login
    // with, say, an expired certificate.
    std::vector<std::string> more = DateAndCuitProblems(facts, settings.cuit, now);
    problems.insert(problems.end(), more.begin(), more.end());
  }
  if (!problems.empty()) return CheckLine::Problem(Join(problems));
  return CheckLine::Ok(Found(facts, cert, now));
}

}  // namespace vandrel::diagnosis
