// vandrel: one command per start. Every outcome is told on the console, in
// the result file and in fact_e; the exit code is always 0.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "frontend/afip_error.h"
#include "frontend/entry.h"
#include "frontend/report.h"
#include "frontend/run_context.h"
#include "frontend/uParserParametros.h"

namespace {

const char kConnectionString[] =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Extended Properties=dBase "
    "III;Persist Security Info=False";

std::string ConnectionString(const std::string& app_dir) {
  std::string text = kConnectionString;
  return text.replace(text.find("%s"), 2, app_dir);
}

// Steps from the command line to the command; every failure leaves as an
// exception for the single handler.
void RunCommand(const std::vector<std::string>& arguments) {
  RunContext& run = Run();
  run.command_line = BuildCommandLine(arguments);
  ConsoleWriteLine(run.command_line);
  auto parser = std::make_unique<TParserParametros>(run.command_line);
  run.command = parser->Comando().empty() ? "aut" : parser->Comando();
  ReadRunSettings(*parser);
  CreateComponent();
  run.connection = std::make_unique<TConnection>(ConnectionString(run.app_dir));
  Dispatch(*parser);
}

// Called only from inside a handler: rethrows the failure being handled to
// tell its kind.
void ReportFailure() {
  RunContext& run = Run();
  try {
    throw;
  } catch (const EAfipError& e) {
    ReportError(e.Tipo(), e.Pos(), e.Nro(), e.Message());
  } catch (const std::exception& e) {
    ReportError(run.tipo, run.pos, run.nro, e.what());
  }
}

void Pause() {
  ConsoleWriteLine("Presione una tecla para continuar");
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Numbers and dates are never read in the user's locale.
  std::setlocale(LC_ALL, "C");
  try {
    RunContext& run = Run();
    run.app_dir = ProgramFolder();
    try {
      RunCommand(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception&) {
      ReportFailure();
    }
    if (run.connection) {
      run.connection->Close();
      run.connection.reset();
    }
    if (run.stop > 0) Pause();
    run.component.Reset();
  } catch (...) {
    // A failure while reporting ends the run at once, with nothing more
    // written.
    std::fflush(stdout);
    _exit(0);
  }
  return 0;
}
