// A shop's first CAE: the key and the request of `vandrel csr`, the
// certificate the sandbox's CA issues for that request as AFIP's does,
// and a voucher authorised with them by the real component.
#include "tests/e2e/vandrel_fixture.h"

namespace e2e {
namespace {

TEST_F(VandrelE2e, CsrKeyAndTheCertificateOfItsRequestGetACae) {
  fs::remove(dir_ / "clave.key");
  fs::remove(dir_ / "certificado.crt");
  ProcessResult csr =
      Vandrel({"csr", "-cuit", kIssuerCuit, "-empresa", "Almac\xc3\xa9n de Prueba S.R.L."});
  ASSERT_TRUE(fs::exists(dir_ / "pedido.csr")) << csr.out << csr.err;

  SignRequest();
  EXPECT_NE(Vandrel({"csr", "-cuit", kIssuerCuit, "-empresa", "X"})
                .out.find("certificado.crt corresponde a la clave privada."),
            std::string::npos);

  Start();
  MakeTables(dir_.path(), FactE({Row(1, 1, 100, 21)}));
  ProcessResult run = Vandrel({"aut", "-cuit", kIssuerCuit});
  EXPECT_EQ(Count(run.out, "Felicitaciones: CAE "), 1) << run.out << sandbox_->Log();
  ExpectTableHoldsWhatAfipGranted(1);
}

}  // namespace
}  // namespace e2e
