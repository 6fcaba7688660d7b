// vandrel: one command per start. Every outcome is told on the console, in
// the result file and in fact_e; the exit code is always 0.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "entry/command_table.h"
#include "entry/entry.h"
#include "run/afip_error.h"
#include "run/ansi_file.h"
#include "entry/layer.h"

namespace vandrel::entry {
namespace {

// What one start of vandrel owns, from the command line to the end.
struct Process {
  RunSettings settings;
  OutcomeReporter reporter{settings};
  std::unique_ptr<DbConnection> connection;
  ComPtr<Iwsfev1> component;
};

// Steps from the command line to the command; every failure leaves as an
// exception for the single handler.
void RunCommand(const std::vector<std::string>& arguments, Process& p) {
  p.settings.command_line = BuildCommandLine(arguments, p.settings.ansi_code_page);
  ConsoleWriteLine(p.settings.command_line, p.settings.ansi_code_page);
  auto parser = std::make_unique<ParameterParser>(p.settings.command_line);
  p.settings.command = parser->Comando().empty() ? kDefaultCommand : parser->Comando();
  const Command* command = FindCommand(p.settings.command);
  ApplyCommandFlags(command, &p.settings);
  ReadRunSettings(*parser, &p.settings);
  // Raised once salida is known, so that the result file tells it too.
  if (!p.settings.code_page_failure.empty()) throw Exception(p.settings.code_page_failure);
  // csr and diag run before the component is registered: a shop needs them
  // first.
  if (command != nullptr && !command->needs_component)
    return command->run(CommandRun{p.settings, *parser, nullptr, nullptr, p.reporter});
  // The connection first: it connects only at its first statement, and a
  // component that cannot be created is still written into the rows.
  p.connection = ConnectTables(p.settings.app_dir, p.settings.ansi_code_page);
  const std::string code_page = p.settings.ansi_code_page;
  p.connection->SetLockWait(
      p.settings.lock_wait_seconds,
      [code_page](const std::string& table, uint32_t record, std::time_t since) {
        ConsoleWriteLine(LockWaitMessage(table, record, since), code_page);
      });
  p.connection->SetDamagedRecordTold([code_page](const std::string& table, uint32_t record) {
    ConsoleWriteLine(DamagedRecordMessage(table, record), code_page);
  });
  p.reporter.AttachTables(p.connection.get());
  p.component = CreateComponent(p.settings);
  p.reporter.AttachComponent(p.component.Get());
  // A name no command has does nothing, once the component is made.
  if (command != nullptr)
    command->run(
        CommandRun{p.settings, *parser, p.connection.get(), p.component.Get(), p.reporter});
}

// Called only from inside a handler: rethrows the failure being handled to
// tell its kind. A failure without a voucher key belongs to the voucher at
// hand.
void ReportFailure(OutcomeReporter& reporter, const RunSettings& settings) {
  try {
    throw;
  } catch (const EComponentNotCreated& e) {
    reporter.ReportFailure(e.Message());
    ConsoleWriteLine(e.Hint(), settings.ansi_code_page);
  } catch (const ECaeNotStored&) {
    // Told already: console, result file and journal hold the CAE.
  } catch (const EAfipError& e) {
    reporter.ReportError(e.Tipo(), e.Pos(), e.Nro(), e.Message(), e.AfipCode());
  } catch (const std::exception& e) {
    reporter.ReportFailure(e.what());
  }
}

void Pause(const RunSettings& settings) {
  ConsoleWriteLine("Presione una tecla para continuar", settings.ansi_code_page);
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace

int Main(int argc, char** argv) {
  // Numbers and dates are never read in the user's locale.
  std::setlocale(LC_ALL, "C");
  try {
    Process p;
    p.settings.app_dir = ProgramFolder();
    ReadEnvironmentSettings(&p.settings);
    try {
      RunCommand(ProgramArguments(argc, argv), p);
    } catch (const std::exception&) {
      ReportFailure(p.reporter, p.settings);
    }
    if (p.connection) {
      p.connection->Close();
      p.reporter.AttachTables(nullptr);
      p.connection.reset();
    }
    if (p.settings.stop > 0) Pause(p.settings);
    p.reporter.AttachComponent(nullptr);
    p.component.Reset();
  } catch (...) {
    // A failure while reporting ends the run at once, with nothing more
    // written.
    std::fflush(stdout);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace vandrel::entry

int main(int argc, char** argv) { return vandrel::entry::Main(argc, argv); }
