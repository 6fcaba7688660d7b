/*
 * Turns check results into console lines and keeps the tally that the closing line depends on. A
 * result that is not ok raises the tally in Print, while Skip leaves it alone. PrintSummary has to
 * come last, since it reads the tally as it stands at that moment.
 */
#include "commands/diagnosis/check_line.h"

#include "platform/program.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

void CheckReport::Say(const std::string& line) const { ConsoleWriteLine(line, code_page_); }

void CheckReport::Print(const std::string& name, const CheckLine& line) {
  if (line.ok) {
    Say(name + ": OK" + (line.text.empty() ? "" : " (" + line.text + ")"));
    return;
  }
  ++problems_;
  Say(name + ": " + line.text);
}

void CheckReport::Skip(const std::string& name, const std::string& because) {
  Say(name + ": no se verifico, " + because + ".");
}

void CheckReport::PrintSummary() const {
  if (problems_ == 0) {
    Say("Todo en orden: puede autorizar comprobantes con vandrel aut.");
    return;
  }
  const std::string count = problems_ == 1 ? std::string("Hay 1 problema")
                                           : "Hay " + std::to_string(problems_) + " problemas";
  Say(count + ": resuelvalos en el orden de la lista y ejecute vandrel diag otra vez.");
}

}  // namespace vandrel::diagnosis
