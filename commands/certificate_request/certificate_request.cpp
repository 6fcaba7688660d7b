/*
 * Checks the parameters, gets the private key from clave.key or makes one, and writes the request
 * signed for that key to pedido.csr. Then it prints where both files are, whether certificado.crt
 * matches the key, and the portal's steps. Parameters are checked before a file is touched, and
 * the key is on disk before the request that depends on it. KeyAt passes both an existing file and
 * one written meanwhile by another process to ExistingKey, so the two cases follow the same rules.
 */
#include "commands/certificate_request/certificate_request.h"

#include <memory>

#include "commands/certificate_request/portal_steps.h"
#include "key_pair/key_pair.h"
#include "platform/exception.h"
#include "platform/program.h"
#include "platform/rtl.h"
#include "platform/whole_file.h"
#include "commands/certificate_request/layer.h"

namespace vandrel::certificate_request {

namespace {

// The console message for a new key spells out "RSA 2048", so the two change together.
const int kKeyBits = 2048;
const char kDefaultAlias[] = "vandrel";
// The upper bound of X.520 for O and CN.
const size_t kMaxNameChars = 64;
// Keys and certificates are a few kilobytes.
const size_t kMaxFileBytes = 1 << 20;

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): an "ñ" takes two
// bytes and counts as one.
size_t Utf8Chars(const std::string& text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
  return n;
}

// A CUIT is 11 digits, the last one a check digit over the other ten.
void CheckCuit(const std::string& cuit) {
  // The length is settled here because the sum below reads positions 0 to 10 without a check of
  // its own.
  bool digits = cuit.size() == 11;
  for (char c : cuit) digits = digits && c >= '0' && c <= '9';
  if (!digits)
    throw Exception("La CUIT \"" + cuit + "\" no es valida: son 11 digitos, sin guiones");
  static const int kWeights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += (cuit[i] - '0') * kWeights[i];
  // For 20111111112 the sum is 42, 42 % 11 is 9 and 11 - 9 gives 2, the last digit. The outer % 11
  // turns 11 into 0 when the sum is a multiple of 11; a result of 10 fits no single digit, so such
  // a number is refused.
  const int check = (11 - sum % 11) % 11;
  if (check == 10 || check != cuit[10] - '0')
    throw Exception("La CUIT " + cuit + " no es valida: su digito verificador no corresponde");
}

std::string CheckedName(const std::string& text, const char* parameter) {
  const std::string name = Trim(text);
  // The limit applies after trimming, so surrounding blanks don't count. The message repeats the
  // 64 as text and must follow the constant.
  if (Utf8Chars(name) > kMaxNameChars)
    throw Exception(std::string("El parametro ") + parameter +
                    " tiene mas de 64 caracteres: " + name);
  return name;
}

RequestSubject SubjectOf(const ParameterParser& parser) {
  parser.CheckParam("cuit");
  parser.CheckParam("empresa");
  const std::string cuit = Trim(parser.AsString("cuit"));
  CheckCuit(cuit);
  RequestSubject s;
  s.organization = CheckedName(parser.AsString("empresa"), "empresa");
  s.common_name =
      parser.Exists("alias") ? CheckedName(parser.AsString("alias"), "alias") : kDefaultAlias;
  // The "CUIT " prefix is what diag's certificate reading looks for in the subject's serialNumber.
  s.serial_number = "CUIT " + cuit;
  return s;
}

// The key of an existing key file, which is never replaced: a file that
// holds no key the component can read stops the command.
std::unique_ptr<KeyPair> ExistingKey(const std::string& path, std::string* pem) {
  std::unique_ptr<KeyPair> key = KeyPair::FromPem(*pem);
  // The text is wiped before the result is tested, so the exception path leaves no key text in the
  // caller's buffer either.
  WipeSecret(pem);
  if (!key)
    throw Exception("La clave " + path +
                    " no es una clave privada RSA en formato PEM sin frase secreta. No se la "
                    "reemplaza: conviertala (vea la guia) o, si no la usa ningun certificado, "
                    "muevala a otra carpeta y ejecute csr de nuevo para crear una nueva.");
  return key;
}

// The key in `path`, made and written owner-only when there is none.
// Another process that writes one first wins: its key is used.
std::unique_ptr<KeyPair> KeyAt(const std::string& path, bool* made) {
  std::string pem;
  if (ReadWholeFile(path, kMaxFileBytes, &pem)) return ExistingKey(path, &pem);
  // The key is generated before the file is created, so a failure in generating it leaves no empty
  // clave.key behind.
  std::unique_ptr<KeyPair> key = KeyPair::Generate(kKeyBits);
  pem = key->PrivateKeyPem();
  *made = CreatePrivateFile(path, pem);
  // Wiped whether or not the file was created, and before pem is used again for the other
  // process's key.
  WipeSecret(&pem);
  // When the file was not created, the key just generated is dropped: a request made from it would
  // not match the clave.key on disk.
  if (*made) return key;
  if (!ReadWholeFile(path, kMaxFileBytes, &pem))
    throw EInOutError("Cannot read file \"" + path + "\"");
  return ExistingKey(path, &pem);
}

// One line on certificado.crt when it is there. The request is written
// by now: a certificate that cannot be read is told, never a failure.
void TellCertificate(const KeyPair& key, const std::string& path, const std::string& code_page) {
  std::string pem;
  try {
    // A missing certificate is the normal state before the portal's steps are done, so nothing is
    // printed.
    if (!ReadWholeFile(path, kMaxFileBytes, &pem)) return;
  } catch (const EInOutError& e) {
    ConsoleWriteLine("El certificado " + path + " no se puede leer: " + e.Message(), code_page);
    return;
  }
  switch (key.MatchCertificate(pem)) {
    case CertificateMatch::kMatches:
      ConsoleWriteLine("El certificado " + path + " corresponde a la clave privada.", code_page);
      break;
    case CertificateMatch::kOtherKey:
      ConsoleWriteLine("El certificado " + path +
                           " NO corresponde a la clave privada: es de otra clave. Obtenga el "
                           "certificado de este pedido y guardelo en su lugar.",
                       code_page);
      break;
    case CertificateMatch::kUnreadable:
      ConsoleWriteLine("El certificado " + path +
                           " no se puede leer: no es un certificado en formato PEM "
                           "(-----BEGIN CERTIFICATE-----).",
                       code_page);
      break;
  }
}

}  // namespace

void RunCertificateRequest(const RunSettings& settings, const ParameterParser& parser) {
  const RequestSubject subject = SubjectOf(parser);
  const std::string key_path = settings.app_dir + "clave.key";
  const std::string request_path = settings.app_dir + "pedido.csr";
  const std::string& code_page = settings.ansi_code_page;
  bool made = false;
  // Raises when the key can be neither read nor stored, and then pedido.csr is not written.
  std::unique_ptr<KeyPair> key = KeyAt(key_path, &made);
  WriteWholeFile(request_path, key->RequestPem(subject));

  ConsoleWriteLine(
      made ? "Clave privada nueva: " + key_path + " (RSA 2048; solo la puede leer este usuario)."
           : "Clave privada: " + key_path + " (la que ya estaba; no se reemplaza).",
      code_page);
  ConsoleWriteLine(
      "Guarde una copia de la clave en lugar seguro y no la envie a nadie: sin ella "
      "el certificado no sirve.",
      code_page);
  ConsoleWriteLine("Pedido de certificado: " + request_path, code_page);
  ConsoleWriteLine("  C=AR, O=" + subject.organization + ", CN=" + subject.common_name +
                       ", serialNumber=" + subject.serial_number,
                   code_page);
  TellCertificate(*key, settings.app_dir + "certificado.crt", code_page);
  for (const std::string& line : PortalSteps(subject.common_name))
    ConsoleWriteLine(line, code_page);
}

}  // namespace vandrel::certificate_request
