/*
 * Runs the readiness checks in sequence and prints their outcomes through one CheckReport. The
 * component comes first because the clock, server, login and table checks are made through it; the
 * certificate files are read without it, so their line appears even when the component fails. The
 * outcome of a step decides whether later ones run or are skipped with a reason. The table checks
 * need both a service that answers and a login that succeeded.
 */
#include "commands/diagnosis/diagnosis.h"

#include <ctime>
#include <string>
#include <vector>

#include "afip/facts.h"
#include "commands/diagnosis/export_checks.h"
#include "commands/diagnosis/issuer_files.h"
#include "commands/diagnosis/table_checks.h"
#include "platform/program.h"
#include "platform/rtl.h"
#include "platform/version.h"
#include "run/caea_warning.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

namespace {

const char kComponent[] = "Componente QORBIX";
const char kFiles[] = "Certificado y clave";
const char kClock[] = "Reloj";
const char kService[] = "Servidores de AFIP";
const char kLogin[] = "Ingreso a AFIP";
const char kPoints[] = "Puntos de venta";
const char kCaeaPoints[] = "Puntos de venta de contingencia";
const char kNumbering[] = "Numeracion";

const char kNoComponent[] = "porque el componente no funciona";

std::string SeriesName(const TableSeries& s) {
  return "Numeracion tipo " + std::to_string(s.tipo) + ", punto de venta " + std::to_string(s.pos);
}

// Checks 6 and 7, which need a session and fact_e.
void CheckTables(Wsfev1Proxy& wsfe, const RunSettings& settings, DbConnection& tables,
                 CheckReport& report) {
  // The types afip::IsExport picks out go to exports and the rest to series, because the two are
  // checked against different services.
  std::vector<TableSeries> series, exports;
  std::string unreadable;
  try {
    // ReadTableSeries finishes before the first push_back, so a failed read leaves both lists
    // empty rather than half filled.
    for (const TableSeries& s : ReadTableSeries(tables))
      (afip::IsExport(s.tipo) ? exports : series).push_back(s);
  } catch (const std::exception& e) {
    unreadable = e.what();
  }
  // Runs even when fact_e could not be read: with an empty list it can still show which points
  // AFIP has enabled.
  report.Print(kPoints, CheckPointsOfSale(wsfe, settings, series));
  if (!settings.caea_points.empty())
    report.Print(kCaeaPoints, CheckContingencyPoints(wsfe, settings));
  if (!unreadable.empty()) {
    report.Print(kNumbering, CheckLine::Problem("No se pudo leer FACT_E: " + unreadable));
    return;
  }
  if (series.empty() && exports.empty())
    report.Print(kNumbering, CheckLine::Ok("FACT_E no tiene comprobantes"));
  for (const TableSeries& s : series) {
    // AFIP learns of a contingency voucher only when it is informed: its
    // number was checked against the last issued when it was issued.
    if (settings.IsCaeaPoint(s.pos))
      report.Print(SeriesName(s), CheckLine::Ok("punto de venta de contingencia (CAEA)"));
    else report.Print(SeriesName(s), CheckNumbering(wsfe, s));
  }
  // Export vouchers go to a service of their own, WSFEXv1.
  if (!exports.empty()) CheckExports(settings, exports, report);
}

}  // namespace

void RunDiagnosis(const RunSettings& settings, DbConnection& tables,
                  const ComponentFactory& create) {
  ConsoleWriteLine(std::string("vandrel ") + VandrelVersion(), settings.ansi_code_page);
  ConsoleWriteLine("Diagnostico para la CUIT " + IntToStr(static_cast<int64_t>(settings.cuit)) +
                       (settings.modo != 0 ? ", en produccion:" : ", en homologacion:"),
                   settings.ansi_code_page);
  WarnCaeaDeadline(settings);
  TellCaeaState(settings);
  CheckReport report(settings.ansi_code_page);
  ComPtr<Iwsfev1> component;
  report.Print(kComponent, CheckComponent(create, settings, &component));
  // Stays false unless the two files prove to be a matching pair; it decides below whether a login
  // is tried.
  bool pair = false;
  report.Print(kFiles, CheckIssuerFiles(settings, std::time(nullptr), &pair));
  if (!component) {
    // The contingency line is left out when no such points are set, as it is in a full run.
    for (const char* name : {kClock, kService, kLogin, kPoints, kCaeaPoints, kNumbering})
      if (name != kCaeaPoints || !settings.caea_points.empty()) report.Skip(name, kNoComponent);
    report.PrintSummary();
    return;
  }
  Wsfev1Proxy wsfe(component.Get());
  report.Print(kClock, CheckClock(wsfe, settings));
  CheckLine service = CheckService(wsfe);
  report.Print(kService, service);
  // Without a pair of files nothing can be signed: the component would
  // only say again what the line above says.
  CheckLine login = pair ? CheckLogin(wsfe, settings) : CheckLine();
  if (pair) report.Print(kLogin, login);
  else report.Skip(kLogin, "porque no hay un certificado con su clave que se pueda usar");
  // A login that was not tried is a default CheckLine, whose ok is false, so a missing pair also
  // ends here with the second reason. If the service failed as well, the first reason is the one
  // given.
  const char* why_not = !service.ok ? "porque AFIP no responde"
                        : !login.ok ? "porque no se pudo ingresar a AFIP"
                                    : nullptr;
  if (why_not == nullptr) {
    CheckTables(wsfe, settings, tables, report);
  } else {
    report.Skip(kPoints, why_not);
    if (!settings.caea_points.empty()) report.Skip(kCaeaPoints, why_not);
    report.Skip(kNumbering, why_not);
  }
  report.PrintSummary();
}

}  // namespace vandrel::diagnosis
