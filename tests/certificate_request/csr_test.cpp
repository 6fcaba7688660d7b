// vandrel csr started as a shop starts it, from a copy of the portable
// folder with no component registered: the key and the request are read
// back with openssl, an independent reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/process.h"

namespace ts = testing_support;

namespace {

const char kOpenssl[] = "/usr/bin/openssl";
const char kCuit[] = "20111111112";
const char kCompany[] = "Raz\xc3\xb3n social S.A.";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class CsrCommand : public ::testing::Test {
 protected:
  void SetUp() override { ts::CopyDist(dir_.path()); }

  // No class registry at all: a run that created the component would fail.
  ts::ProcessResult Vandrel(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {dir_ / "vandrel"};
    argv.insert(argv.end(), args.begin(), args.end());
    ts::ProcessOptions o;
    o.cwd = dir_.path();
    o.env = {{"VANDREL_REGISTRY", dir_ / "no-registry"}};
    return ts::RunProcess(argv, o);
  }
  ts::ProcessResult Csr(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"csr", "-cuit", kCuit, "-empresa", kCompany};
    args.insert(args.end(), more.begin(), more.end());
    return Vandrel(args);
  }

  ts::ProcessResult Openssl(std::vector<std::string> args) {
    args.insert(args.begin(), kOpenssl);
    ts::ProcessOptions o;
    o.cwd = dir_.path();
    return ts::RunProcess(args, o);
  }
  // The subject of pedido.csr once openssl has checked its signature; ""
  // when it does not verify.
  std::string VerifiedSubject() {
    auto r = Openssl({"req", "-in", "pedido.csr", "-verify", "-noout", "-subject", "-nameopt",
                      "utf8,sep_comma_plus_space"});
    return r.exit_code == 0 && Contains(r.err + r.out, "verify OK") ? r.out : r.err;
  }
  std::string RequestPublicKey() {
    return Openssl({"req", "-in", "pedido.csr", "-noout", "-pubkey"}).out;
  }
  std::string KeyPublicKey(const std::string& key = "clave.key") {
    return Openssl({"pkey", "-in", key, "-pubout"}).out;
  }

  ts::TempDir dir_;
};

TEST_F(CsrCommand, WritesAnOwnerOnlyKeyAndTheRequestAfipAsksFor) {
  auto r = Csr();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            std::string("csr -cuit 20111111112 -empresa \"") + kCompany + "\"");
  EXPECT_EQ(VerifiedSubject(), std::string("subject=C=AR, O=") + kCompany +
                                   ", CN=vandrel, serialNumber=CUIT 20111111112\n");
  // The key is a PKCS#1 RSA key of 2048 bits, and the request's.
  const std::string key = ts::ReadFile(dir_ / "clave.key");
  EXPECT_EQ(key.rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);
  auto check = Openssl({"rsa", "-in", "clave.key", "-check", "-noout", "-text"});
  EXPECT_EQ(check.exit_code, 0) << check.err;
  EXPECT_TRUE(Contains(check.out, "Private-Key: (2048 bit, 2 primes)")) << check.out;
  EXPECT_EQ(RequestPublicKey(), KeyPublicKey());
  EXPECT_FALSE(RequestPublicKey().empty());
  // Wine keeps no access lists; its files follow the Unix umask.
  if (!ts::WindowsBuildUnderTest()) {
    struct stat st;
    ASSERT_EQ(stat((dir_ / "clave.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }

  // The console names both files, says once that AFIP is now ARCA, and
  // gives the portal's steps.
  EXPECT_TRUE(Contains(r.out, "Clave privada nueva: ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "clave.key (RSA 2048; solo la puede leer este usuario)."));
  EXPECT_TRUE(Contains(r.out, std::string("  C=AR, O=") + kCompany +
                                  ", CN=vandrel, serialNumber=CUIT 20111111112\n"));
  EXPECT_EQ(r.out.find("ARCA"), r.out.rfind("ARCA"));
  for (const char* step :
       {"La AFIP ahora se llama ARCA", "\"WSASS - Autogestion Certificados Homologacion\"",
        "\"Crear autorizacion a servicio\"", "\"wsfe - Facturacion Electronica\"",
        "\"Administracion de Certificados Digitales\"", "\"Agregar alias\": alias \"vandrel\"",
        "\"Nueva Relacion\"", "\"Administracion de puntos de venta y domicilios\"",
        "\"RECE para\n     aplicativo y web services\""})
    EXPECT_TRUE(Contains(r.out, step)) << step;
  EXPECT_FALSE(Contains(r.out, "certificado.crt corresponde"));
  // Nothing else is written beside vandrel: no tables, no result file.
  EXPECT_FALSE(ts::FileExists(dir_ / "fact_e.dbf"));
}

TEST_F(CsrCommand, KeepsAnExistingKeyAndWritesOnlyTheRequestAnew) {
  ASSERT_EQ(Csr().exit_code, 0);
  const std::string key = ts::ReadFile(dir_ / "clave.key");
  auto r = Csr({"-alias", "caja 1"});
  EXPECT_TRUE(Contains(r.out, "clave.key (la que ya estaba; no se reemplaza).")) << r.out;
  EXPECT_EQ(ts::ReadFile(dir_ / "clave.key"), key);
  EXPECT_EQ(VerifiedSubject(), std::string("subject=C=AR, O=") + kCompany +
                                   ", CN=caja 1, serialNumber=CUIT 20111111112\n");
  EXPECT_EQ(RequestPublicKey(), KeyPublicKey());

  // A key made with openssl, PKCS#8 as `openssl genpkey` writes it.
  std::remove((dir_ / "clave.key").c_str());
  ASSERT_EQ(Openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out",
                     "clave.key"})
                .exit_code,
            0);
  const std::string pkcs8 = ts::ReadFile(dir_ / "clave.key");
  ASSERT_EQ(pkcs8.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  r = Csr();
  EXPECT_TRUE(Contains(r.out, "(la que ya estaba; no se reemplaza)")) << r.out;
  EXPECT_EQ(ts::ReadFile(dir_ / "clave.key"), pkcs8);
  EXPECT_EQ(RequestPublicKey(), KeyPublicKey());
}

// A key file that holds no key the component reads is never replaced, and
// no request is written for it.
TEST_F(CsrCommand, RefusesAKeyFileItCannotRead) {
  ts::WriteFile(dir_ / "clave.key", "not a key\n");
  auto r = Csr({"-salida", "r.txt"});
  EXPECT_TRUE(Contains(r.out, "clave.key no es una clave privada RSA en formato PEM")) << r.out;
  EXPECT_EQ(ts::ReadFile(dir_ / "clave.key"), "not a key\n");
  EXPECT_FALSE(ts::FileExists(dir_ / "pedido.csr"));
  EXPECT_EQ(ts::ReadFile(dir_ / "r.txt").rfind("codigo=0\r\ndescripcion=La clave ", 0), 0u);
}

TEST_F(CsrCommand, SaysWhetherTheCertificateIsTheKeys) {
  ASSERT_EQ(Csr().exit_code, 0);
  // Signed with the request's own key, as AFIP signs it with its CA's.
  ASSERT_EQ(Openssl({"x509", "-req", "-in", "pedido.csr", "-signkey", "clave.key", "-days", "1",
                     "-out", "certificado.crt"})
                .exit_code,
            0);
  EXPECT_TRUE(Contains(Csr().out, "certificado.crt corresponde a la clave privada."));

  ASSERT_EQ(Openssl({"req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", "other.key",
                     "-subj", "/CN=other", "-days", "1", "-out", "certificado.crt"})
                .exit_code,
            0);
  EXPECT_TRUE(Contains(Csr().out, "certificado.crt NO corresponde a la clave privada"));

  ts::WriteFile(dir_ / "certificado.crt", "garbage");
  EXPECT_TRUE(Contains(Csr().out, "certificado.crt no se puede leer: no es un certificado"));

  // One that cannot be opened is told, and the steps still follow.
  std::remove((dir_ / "certificado.crt").c_str());
  ASSERT_EQ(mkdir((dir_ / "certificado.crt").c_str(), 0700), 0);
  auto r = Csr();
  EXPECT_TRUE(Contains(r.out, "certificado.crt no se puede leer: ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "RECE para")) << r.out;
}

TEST_F(CsrCommand, ParameterFailuresWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"csr", "-empresa", "X"}, "Error: Parametro inexistente cuit"},
      {{"csr", "-cuit", kCuit}, "Error: Parametro inexistente empresa"},
      {{"csr", "-cuit", "20-11111111-2", "-empresa", "X"},
       "La CUIT \"20-11111111-2\" no es valida: son 11 digitos, sin guiones"},
      {{"csr", "-cuit", "20111111113", "-empresa", "X"},
       "La CUIT 20111111113 no es valida: su digito verificador no corresponde"},
      {{"csr", "-cuit", kCuit, "-empresa", std::string(65, 'x')},
       "El parametro empresa tiene mas de 64 caracteres: " + std::string(65, 'x')},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"-salida", "r.txt"});
    auto r = Vandrel(args);
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), c.message + "\n");
    EXPECT_EQ(ts::ReadFile(dir_ / "r.txt"), "codigo=0\r\ndescripcion=" + c.message + "\r\n");
    EXPECT_FALSE(ts::FileExists(dir_ / "clave.key"));
    EXPECT_FALSE(ts::FileExists(dir_ / "pedido.csr"));
  }
  // 64 characters, accents counted once, are the most AFIP's names take.
  std::string longest = "\xc3\xb1" + std::string(63, 'x');
  auto r = Vandrel({"csr", "-cuit", kCuit, "-empresa", longest});
  EXPECT_TRUE(Contains(VerifiedSubject(), "O=" + longest + ",")) << r.out;
}

}  // namespace
