#include "qorbix/file_format.h"

#include <cstdio>

#include "qorbix/credentials/der_format.h"
#include "qorbix/utf8_files.h"

namespace qorbix {
namespace {

// Certificates and keys are a few kilobytes; a larger file is none of them.
constexpr int kMaxBytes = 1 << 20;

bool Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

Format Detect(const std::string& bytes) {
  if (Has(bytes, "-----BEGIN ENCRYPTED PRIVATE KEY-----") ||
      (Has(bytes, "PRIVATE KEY-----") && Has(bytes, "Proc-Type: 4,ENCRYPTED")))
    return Format::kPemEncryptedKey;
  if (Has(bytes, "PRIVATE KEY-----")) return Format::kPemKey;
  if (Has(bytes, "-----BEGIN CERTIFICATE-----")) return Format::kPemCertificate;
  if (bytes.empty() || bytes[0] != 0x30) return Format::kUnknown;  // DER SEQUENCE
  return DetectDer(bytes);
}

// The file's format. Its bytes are wiped afterwards: they may be a key.
Format DetectFile(const std::string& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return Format::kUnknown;
  std::string bytes(kMaxBytes, '\0');
  size_t n = std::fread(&bytes[0], 1, bytes.size(), file);
  std::fclose(file);
  bytes.resize(n < bytes.size() ? n : 0);
  Format f = Detect(bytes);
  bytes.resize(kMaxBytes);  // the wipe covers every byte read, also of a large file
  Wipe(&bytes);
  return f;
}

// A path as a command argument: quoted when it holds a space.
std::string Arg(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// "clave.key" -> "clave-pem.key": where the converted file goes.
std::string PemName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "-pem";
  return path.substr(0, dot) + "-pem" + path.substr(dot);
}

// "... Conviertala con: <command> y reemplace "clave.key" por clave-pem.key."
std::string Convert(const std::string& path, const std::string& verb, const std::string& command,
                    const char* note = "") {
  return " " + verb + " con: " + command + " -out " + Arg(PemName(path)) + note +
         " y reemplace \"" + path + "\" por " + Arg(PemName(path)) + ".";
}

}  // namespace

std::string UnreadableKeyReason(const std::string& path) {
  const std::string named = "La clave privada \"" + path + "\"";
  const std::string in = " -in " + Arg(path);
  switch (DetectFile(path)) {
    case Format::kPemEncryptedKey:
      return named +
             " esta cifrada con una frase secreta y vandrel necesita "
             "la clave en formato PEM sin cifrar." +
             Convert(path, "Descifrela", "openssl pkey" + in, " (pide la frase secreta)");
    case Format::kDerEncryptedKey:
      return named +
             " esta en formato DER (binario) y cifrada con una frase "
             "secreta; vandrel necesita la clave en formato PEM sin cifrar." +
             Convert(path, "Conviertala", "openssl pkey -inform DER" + in,
                     " (pide la frase secreta)");
    case Format::kDerKey:
      return named +
             " esta en formato DER (binario) y vandrel la lee en "
             "formato PEM." +
             Convert(path, "Conviertala", "openssl pkey -inform DER" + in);
    case Format::kPkcs12:
      return named +
             " es un archivo PKCS#12 (.pfx/.p12), que guarda clave y "
             "certificado juntos, y vandrel lee la clave en formato PEM." +
             Convert(path, "Extraigala", "openssl pkcs12" + in + " -nocerts -nodes",
                     " (pide la frase secreta del archivo; si openssl no "
                     "reconoce el cifrado, agregue -legacy)");
    case Format::kPemCertificate:
    case Format::kDerCertificate:
      return named +
             " contiene un certificado, no una clave privada: indique "
             "el archivo de la clave que se genero junto con el pedido del "
             "certificado.";
    default: return named + " no es una clave privada PEM sin cifrar";
  }
}

std::string UnreadableCertificateReason(const std::string& path) {
  const std::string named = "El certificado \"" + path + "\"";
  const std::string in = " -in " + Arg(path);
  switch (DetectFile(path)) {
    case Format::kDerCertificate:
      return named +
             " esta en formato DER (binario) y vandrel lo lee en "
             "formato PEM." +
             Convert(path, "Conviertalo", "openssl x509 -inform DER" + in);
    case Format::kPkcs12:
      return named +
             " es un archivo PKCS#12 (.pfx/.p12), que guarda clave y "
             "certificado juntos, y vandrel lee el certificado en formato PEM." +
             Convert(path, "Extraigalo", "openssl pkcs12" + in + " -clcerts -nokeys",
                     " (pide la frase secreta del archivo)");
    case Format::kPemKey:
    case Format::kPemEncryptedKey:
    case Format::kDerKey:
    case Format::kDerEncryptedKey:
      return named +
             " no es un certificado X.509 en formato PEM: contiene "
             "una clave privada. El certificado es el archivo que entrega AFIP.";
    default: return named + " no es un certificado X.509 en formato PEM";
  }
}

}  // namespace qorbix
