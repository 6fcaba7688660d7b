// The tables at shop and worst-case sizes:
//  - adf as a process per row, as the calling application runs it, onto an
//    empty fact_e and onto one of 1,000,000 rows, with and without the
//    index a run leaves beside it (the cost must not grow);
//  - the voucher selection over every voucher of a 100,000-row fact_e, on a
//    fresh connection as each run starts;
//  - the per-voucher statements of one voucher on 100,000-row tables, and
//    the same with the CAE recorded.
// Usage: bench_tables [--benchmark_* options]; tables are made in /tmp.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/shop_tables.h"
#include "dbase/db.h"
#include "tests/support/process.h"

using namespace vandrel::dbase;

namespace ts = testing_support;

namespace {

std::string Connection(const std::string& folder) {
  return bench_support::ConnectionString(folder);
}

struct Shop {
  ts::TempDir dir;
  explicit Shop(int rows, bool with_vandrel) {
    if (with_vandrel) {
      ts::CopyDist(dir.path());
      std::string lib = dir / "libtestcomponent.so";
      ts::WriteFile(lib, ts::ReadFile(ts::TestComponentPath()));
      ts::RunProcess({dir / "regsvr", "/s", lib}, Options());
    }
    bench_support::Vouchers v;
    v.rows = rows;
    bench_support::MakeShopTables(dir.path(), v);
  }
  ts::ProcessOptions Options() const {
    ts::ProcessOptions o;
    o.cwd = dir.path();
    o.env = {{"VANDREL_REGISTRY", dir / "registry"}};
    return o;
  }
};

double ChildrenCpuMs() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The processes' own CPU time is shown too: on a busy machine it tells
// more than the wall time.
void AdfProcess(benchmark::State& state, Shop* shop) {
  int nro = 1;
  const double cpu_before = ChildrenCpuMs();
  for (auto _ : state) {
    auto r =
        ts::RunProcess({shop->dir / "vandrel", "adf", "-parcial", "100", "-cuit", "20111111112",
                        "-nro", std::to_string(nro++), "-pos", "9", "-tipo_comp", "1", "-tipo_doc",
                        "80", "-fecha", "20241004", "-iva", "21"},
                       shop->Options());
    if (r.out.find('\n') + 1 != r.out.size()) state.SkipWithError(r.out.c_str());
  }
  state.counters["process_cpu_ms"] = (ChildrenCpuMs() - cpu_before) / state.iterations();
}

// The same, once a run has left the table's index beside it: each adf
// logs its append, and a run after many of them makes the index anew.
void AdfProcessIndexed(benchmark::State& state, Shop* shop) {
  DbConnection c(Connection(shop->dir.path()));
  DbQuery q(c);
  q.SetSQL("select count(*) from fact_e where tipo_comp=1 and pos=3 and nro=5");
  q.Open();
  AdfProcess(state, shop);
}

// The adf insert alone, in-process: what the table costs of a call.
void AdfStatement(benchmark::State& state, Shop* shop) {
  DbConnection c(Connection(shop->dir.path()));
  int nro = 1;
  for (auto _ : state) {
    DbQuery q(c);
    q.SetSQL(
        "INSERT INTO FACT_E (PARCIAL, CUIT, NRO, POS, TIPO_COMP, FECHA, TIPODOC, IVA, TOTAL)  "
        "VALUES (:PARCIAL, :CUIT, :NRO, :POS, :TIPO_COMP, :FECHA, :TIPODOC, :IVA, :TOTAL) ");
    q.ParamByName("PARCIAL").AsFloat(100);
    q.ParamByName("CUIT").AsFloat(20111111112);
    q.ParamByName("NRO").AsInteger(nro++);
    q.ParamByName("POS").AsInteger(8);
    q.ParamByName("TIPO_COMP").AsInteger(1);
    q.ParamByName("FECHA").AsDate(EncodeDate(2024, 10, 4));
    q.ParamByName("TIPODOC").AsInteger(80);
    q.ParamByName("IVA").AsFloat(21);
    q.ParamByName("TOTAL").AsByte(0);
    q.ExecSQL();
  }
}

void VoucherSelection(benchmark::State& state, Shop* shop) {
  for (auto _ : state) {
    DbConnection c(Connection(shop->dir.path()));
    DbQuery q(c);
    q.SetSQL(bench_support::kSelectEveryVoucher);
    q.Open();
    state.counters["vouchers"] = q.RecordCount();
  }
}

std::string Key(int nro) { return "1 and pos=3 and nro = " + std::to_string(nro) + " "; }

// The reads of step 6 of an authorisation run for one voucher, on a
// connection that has already run statements (as the run's has).
void PerVoucher(benchmark::State& state, Shop* shop, bool record_cae) {
  DbConnection c(Connection(shop->dir.path()));
  DbQuery work(c);
  const int vouchers = static_cast<int>(state.range(0)) / 3;
  int nro = 0;
  for (auto _ : state) {
    nro = nro % vouchers + 1;
    const std::string key = "where tipo_comp=" + Key(nro);
    for (const std::string& sql :
         {"select sum(base*alic/100) as importe from fact_tr " + key,
          "select distinct parcial as exento from fact_e " + key + "and iva=0 ",
          "select distinct parcial as exento from fact_e " + key + "and iva=-1 ",
          "select iva as alic, parcial, parcial*iva/100 as importe_iva from fact_e " + key +
              "and iva not in(0, -1) ",
          "select id, base, alic, base*alic/100 as importe, desc from fact_tr " + key,
          "select ca_tipo, ca_pos, ca_nro from fact_ca " + key}) {
      work.SetSQL(sql);
      work.Open();
    }
    if (record_cae) {
      DbQuery update(c);
      update.SetSQL(
          "update fact_e set cae=:CAE, vto=:VTO, error='' where tipo_comp=1 and pos=3 "
          "and nro=" +
          std::to_string(nro) + " ");
      update.ParamByName("CAE").AsString("74123456789012");
      update.ParamByName("VTO").AsString("20241014");
      update.ExecSQL();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::fprintf(stderr, "making the tables...\n");
  Shop empty(0, true), million(1000000, true), hundred_k(100000, false);
  benchmark::RegisterBenchmark("adf_process/empty_fact_e", AdfProcess, &empty)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(200);
  benchmark::RegisterBenchmark("adf_process/fact_e_1000000_rows", AdfProcess, &million)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(200);
  benchmark::RegisterBenchmark("adf_process/fact_e_1000000_rows_indexed", AdfProcessIndexed,
                               &million)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(200);
  benchmark::RegisterBenchmark("adf_statement/empty_fact_e", AdfStatement, &empty)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("adf_statement/fact_e_1000000_rows", AdfStatement, &million)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("voucher_selection/every_voucher", VoucherSelection, &hundred_k)
      ->Unit(benchmark::kMillisecond)
      ->Arg(100000)
      ->Iterations(3);
  benchmark::RegisterBenchmark("per_voucher_statements/reads", PerVoucher, &hundred_k, false)
      ->Unit(benchmark::kMicrosecond)
      ->Arg(100000);
  benchmark::RegisterBenchmark("per_voucher_statements/reads_and_cae", PerVoucher, &hundred_k, true)
      ->Unit(benchmark::kMicrosecond)
      ->Arg(100000);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
