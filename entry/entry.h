// The entry: the command line, the run's set-up and the dispatch to one
// command.
#ifndef VANDREL_ENTRY_ENTRY_H_
#define VANDREL_ENTRY_ENTRY_H_

#include <string>
#include <vector>

#include "component/api/iwsfev1.h"
#include "com/com.h"
#include "dbase/db.h"
#include "platform/program.h"
#include "run/reporter.h"
#include "run/settings.h"
#include "run/parameter_parser.h"
#include "entry/layer.h"

namespace vandrel::entry {

// Joins the arguments after the program name into the line the parameter
// parser splits again, one blank between them, trimmed; blank arguments
// are dropped. A single argument may be a whole command line, as some
// callers pass it: its double quotes are removed and its blanks separate
// words. Of several, an argument that holds a blank is quoted, any quote
// inside it doubled, so that it stays one value ("Razon social"); the
// others lose their double quotes. An argument that is not UTF-8 is read
// in the ANSI code page.
std::string BuildCommandLine(const std::vector<std::string>& arguments,
                             const std::string& ansi_code_page);

// The component could not be created: the message that sends the user to
// registrar, and one more console line for a user without administrator
// rights (the message itself stays what callers have always read).
class EComponentNotCreated : public Exception {
 public:
  EComponentNotCreated();
  const std::string& Hint() const { return hint_; }

 private:
  std::string hint_;
};

// Creates the component from the class registry; any failure raises
// EComponentNotCreated. On Windows the server registered in vandrel's own
// folder (for the user or the machine) is preferred; when the object comes
// from a server in another folder, the console names that folder.
ComPtr<Iwsfev1> CreateComponent(const RunSettings& settings);

// The connection to the tables in the program's folder; it connects at its
// first statement. Tables without a language driver are read in
// `ansi_code_page`.
std::unique_ptr<DbConnection> ConnectTables(const std::string& app_dir,
                                            const std::string& ansi_code_page);

}  // namespace vandrel::entry

#endif  // VANDREL_ENTRY_ENTRY_H_
