// One line of diag's report: a check's name, then "OK" (with what it
// found, in parentheses) or what is wrong and what to do about it.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_CHECK_LINE_H_
#define VANDREL_COMMANDS_DIAGNOSIS_CHECK_LINE_H_

#include <string>
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

struct CheckLine {
  bool ok = false;
  std::string text;  // OK: what was found ("" for nothing); else the problem

  static CheckLine Ok(const std::string& found = "") { return {true, found}; }
  static CheckLine Problem(const std::string& what) { return {false, what}; }
};

// Prints the report's lines and counts the problems among them.
class CheckReport {
 public:
  // The console takes the text in `ansi_code_page`.
  explicit CheckReport(const std::string& ansi_code_page) : code_page_(ansi_code_page) {}
  void Print(const std::string& name, const CheckLine& line);
  // A check that cannot run because one it depends on failed: said, but
  // not counted again.
  void Skip(const std::string& name, const std::string& because);
  // The last line: all in order, or how many problems there are.
  void PrintSummary() const;

 private:
  void Say(const std::string& line) const;

  std::string code_page_;
  int problems_ = 0;
};

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_CHECK_LINE_H_
