// AFIP's QR payload and URL against texts worked out by hand (the base64
// by Python's), and the values a QR code must not carry.
#include "sale/afip_qr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/exception.h"

using namespace vandrel::sale;

namespace {

const char kUrl[] = "https://www.afip.gob.ar/fe/qr/?p=";

struct PayloadCase {
  const char* name;
  AfipQr qr;
  std::string json;
  std::string base64;  // of `json`: the three paddings between the cases
};

std::ostream& operator<<(std::ostream& os, const PayloadCase& c) { return os << c.name; }

class AfipQrPayloadTest : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(AfipQrPayloadTest, IsAfipsObjectInBase64AfterAfipsAddress) {
  const PayloadCase& c = GetParam();
  EXPECT_EQ(AfipQrJson(c.qr), c.json);
  EXPECT_EQ(AfipQrUrl(c.qr), kUrl + c.base64);
}

INSTANTIATE_TEST_SUITE_P(
    Vouchers, AfipQrPayloadTest,
    ::testing::Values(
        PayloadCase{"InPesos",
                    {20111111112,
                     {1, 3, 15},
                     {"20250102", 176.25, "PES", 1, 80, 20222222223},
                     "12345678901234"},
                    "{\"ver\":1,\"fecha\":\"2025-01-02\",\"cuit\":20111111112,\"ptoVta\":3,"
                    "\"tipoCmp\":1,\"nroCmp\":15,\"importe\":176.25,\"moneda\":\"PES\","
                    "\"ctz\":1,\"tipoDocRec\":80,\"nroDocRec\":20222222223,"
                    "\"tipoCodAut\":\"E\",\"codAut\":12345678901234}",
                    "eyJ2ZXIiOjEsImZlY2hhIjoiMjAyNS0wMS0wMiIsImN1aXQiOjIwMTExMTExMTEyLCJwdG9WdGEi"
                    "OjMsInRpcG9DbXAiOjEsIm5yb0NtcCI6MTUsImltcG9ydGUiOjE3Ni4yNSwibW9uZWRhIjoiUEVT"
                    "IiwiY3R6IjoxLCJ0aXBvRG9jUmVjIjo4MCwibnJvRG9jUmVjIjoyMDIyMjIyMjIyMywidGlwb0Nv"
                    "ZEF1dCI6IkUiLCJjb2RBdXQiOjEyMzQ1Njc4OTAxMjM0fQ=="},
        // Another currency at its rate; the largest numbers a voucher has.
        PayloadCase{"InDollars",
                    {30500010912,
                     {201, 99999, 99999999},
                     {"20241231", 150.5, "DOL", 1234.5, 80, 20333333334},
                     "74123456789012"},
                    "{\"ver\":1,\"fecha\":\"2024-12-31\",\"cuit\":30500010912,\"ptoVta\":99999,"
                    "\"tipoCmp\":201,\"nroCmp\":99999999,\"importe\":150.5,\"moneda\":\"DOL\","
                    "\"ctz\":1234.5,\"tipoDocRec\":80,\"nroDocRec\":20333333334,"
                    "\"tipoCodAut\":\"E\",\"codAut\":74123456789012}",
                    "eyJ2ZXIiOjEsImZlY2hhIjoiMjAyNC0xMi0zMSIsImN1aXQiOjMwNTAwMDEwOTEyLCJwdG9WdGEi"
                    "Ojk5OTk5LCJ0aXBvQ21wIjoyMDEsIm5yb0NtcCI6OTk5OTk5OTksImltcG9ydGUiOjE1MC41LCJt"
                    "b25lZGEiOiJET0wiLCJjdHoiOjEyMzQuNSwidGlwb0RvY1JlYyI6ODAsIm5yb0RvY1JlYyI6MjAz"
                    "MzMzMzMzMzQsInRpcG9Db2RBdXQiOiJFIiwiY29kQXV0Ijo3NDEyMzQ1Njc4OTAxMn0="},
        // A final consumer without a document, a currency coded by digits
        // at a rate of six decimals, and a CAE with leading zeros, which a
        // JSON number cannot have.
        PayloadCase{
            "SmallestValues",
            {20111111112, {6, 1, 1}, {"20250301", 0.01, "060", 0.000123, 99, 0}, "00000000000001"},
            "{\"ver\":1,\"fecha\":\"2025-03-01\",\"cuit\":20111111112,\"ptoVta\":1,"
            "\"tipoCmp\":6,\"nroCmp\":1,\"importe\":0.01,\"moneda\":\"060\","
            "\"ctz\":0.000123,\"tipoDocRec\":99,\"nroDocRec\":0,"
            "\"tipoCodAut\":\"E\",\"codAut\":1}",
            "eyJ2ZXIiOjEsImZlY2hhIjoiMjAyNS0wMy0wMSIsImN1aXQiOjIwMTExMTExMTEyLCJwdG9WdGEi"
            "OjEsInRpcG9DbXAiOjYsIm5yb0NtcCI6MSwiaW1wb3J0ZSI6MC4wMSwibW9uZWRhIjoiMDYwIiwi"
            "Y3R6IjowLjAwMDEyMywidGlwb0RvY1JlYyI6OTksIm5yb0RvY1JlYyI6MCwidGlwb0NvZEF1dCI6"
            "IkUiLCJjb2RBdXQiOjF9"}),
    [](const auto& info) { return std::string(info.param.name); });

// AFIP keeps amounts with two decimals: a total given with more is the
// amount AFIP authorised, rounded.
TEST(AfipQrTest, AmountsAsAfipKeepsThem) {
  AfipQr qr{20111111112, {6, 1, 1}, {"20250301", 999999.999, "PES", 1, 96, 12345678}, "1"};
  EXPECT_NE(AfipQrJson(qr).find("\"importe\":1000000,"), std::string::npos);
  qr.sale.total = 181.004;
  EXPECT_NE(AfipQrJson(qr).find("\"importe\":181,"), std::string::npos);
  qr.sale.rate = 1.0000004;
  EXPECT_NE(AfipQrJson(qr).find("\"ctz\":1,"), std::string::npos);
}

// A value AFIP's QR code cannot carry is refused, naming it: a QR code
// with a wrong value is worse than none, and nothing from a table or an
// answer may change the JSON text around it.
TEST(AfipQrTest, RefusesWhatAQrCodeCannotCarry) {
  const AfipQr good{
      20111111112, {1, 3, 15}, {"20250102", 121, "PES", 1, 80, 20222222223}, "12345678901234"};
  struct Bad {
    const char* what;
    void (*spoil)(AfipQr*);
    const char* message;
  };
  const Bad cases[] = {
      {"no date", [](AfipQr* q) { q->sale.date = ""; }, "la fecha ''"},
      {"short date", [](AfipQr* q) { q->sale.date = "2025012"; }, "la fecha '2025012'"},
      {"month 13", [](AfipQr* q) { q->sale.date = "20251301"; }, "la fecha '20251301'"},
      {"dashed date", [](AfipQr* q) { q->sale.date = "2025-1-2"; }, "la fecha '2025-1-2'"},
      {"no total", [](AfipQr* q) { q->sale.total = std::nan(""); }, "el importe"},
      {"negative total", [](AfipQr* q) { q->sale.total = -1; }, "el importe"},
      {"quote in currency", [](AfipQr* q) { q->sale.currency = "P\"S"; }, "la moneda 'P\"S'"},
      {"lower-case currency", [](AfipQr* q) { q->sale.currency = "pes"; }, "la moneda 'pes'"},
      {"no currency", [](AfipQr* q) { q->sale.currency = ""; }, "la moneda ''"},
      {"rate zero", [](AfipQr* q) { q->sale.rate = 0; }, "la cotizacion"},
      {"no rate", [](AfipQr* q) { q->sale.rate = std::nan(""); }, "la cotizacion"},
      {"no document type", [](AfipQr* q) { q->sale.doc_type = -1; }, "el tipo de documento"},
      {"fractional document", [](AfipQr* q) { q->sale.doc_number = 1.5; }, "el documento"},
      {"no document", [](AfipQr* q) { q->sale.doc_number = std::nan(""); }, "el documento"},
      {"no CUIT", [](AfipQr* q) { q->issuer_cuit = std::nan(""); }, "el CUIT"},
      {"no CAE", [](AfipQr* q) { q->cae = ""; }, "el CAE ''"},
      {"CAE with a letter", [](AfipQr* q) { q->cae = "1234567890123A"; }, "el CAE"},
      {"CAE past a double", [](AfipQr* q) { q->cae = "1234567890123456"; }, "el CAE"},
  };
  for (const Bad& c : cases) {
    AfipQr qr = good;
    c.spoil(&qr);
    try {
      AfipQrUrl(qr);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(std::string("no puede llevar ") + c.message), std::string::npos)
          << c.what << ": " << e.Message();
    }
  }
}

TEST(AfipQrTest, ImageNameIsTheVoucherWithoutPadding) {
  EXPECT_EQ(AfipQrImageName(20111111112, {1, 3, 15}), "qr/20111111112-1-3-15.png");
  EXPECT_EQ(AfipQrImageName(30500010912, {201, 99999, 99999999}),
            "qr/30500010912-201-99999-99999999.png");
}

}  // namespace

// An export voucher's buyer abroad is told by its country's CUIT (50, 51,
// 55...): it has no Argentine document, and the QR code leaves the buyer
// out. A buyer with an Argentine CUIT, or any other type, keeps it.
TEST(AfipQrExport, LeavesOutABuyerAbroadOnly) {
  struct Case {
    int32_t tipo;
    double doc;
    bool buyer_told;
  } cases[] = {{19, 50000000016, false},
               {21, 55000000018, false},
               {20, 51600000016, false},
               {19, 30500010912, true},
               {1, 50000000016, true}};
  for (const Case& c : cases) {
    AfipQr qr{20111111112, {c.tipo, 3, 1}, {"20261215", 125, "DOL", 1180.5, 80, c.doc}, "1"};
    std::string json = AfipQrJson(qr);
    EXPECT_EQ(json.find("\"tipoDocRec\":80,\"nroDocRec\":") != std::string::npos, c.buyer_told)
        << json;
    EXPECT_EQ(json.find("DocRec") != std::string::npos, c.buyer_told) << json;
    EXPECT_NE(json.find(",\"tipoCodAut\":\"E\",\"codAut\":1}"), std::string::npos) << json;
  }
}
