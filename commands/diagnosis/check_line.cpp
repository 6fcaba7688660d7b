#include "commands/diagnosis/check_line.h"

#include "platform/program.h"

void CheckReport::Print(const std::string& name, const CheckLine& line) {
  if (line.ok) {
    ConsoleWriteLine(name + ": OK" + (line.text.empty() ? "" : " (" + line.text + ")"));
    return;
  }
  ++problems_;
  ConsoleWriteLine(name + ": " + line.text);
}

void CheckReport::Skip(const std::string& name, const std::string& because) {
  ConsoleWriteLine(name + ": no se verifico, " + because + ".");
}

void CheckReport::PrintSummary() const {
  if (problems_ == 0) {
    ConsoleWriteLine("Todo en orden: puede autorizar comprobantes con vandrel aut.");
    return;
  }
  const std::string count = problems_ == 1 ? std::string("Hay 1 problema")
                                           : "Hay " + std::to_string(problems_) + " problemas";
  ConsoleWriteLine(count + ": resuelvalos en el orden de la lista y ejecute vandrel diag otra vez.");
}
