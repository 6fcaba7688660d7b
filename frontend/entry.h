// The program block of vandrel, apart from main() so that it stays short:
// each step of a run as a function of its own.
#ifndef VANDREL_FRONTEND_ENTRY_H_
#define VANDREL_FRONTEND_ENTRY_H_

#include <string>
#include <vector>

class TParserParametros;

// The folder of the running program's own file, with a trailing "/".
std::string ProgramFolder();

// Joins the arguments after the program name as the calling application's
// system would pass them: double quotes removed, empty arguments dropped,
// one blank between them, trimmed.
std::string BuildCommandLine(const std::vector<std::string>& arguments);

// Reads salida and, for "aut" and "cmp", the run parameters into Run().
void ReadRunSettings(const TParserParametros& parser);

// Creates the component; any failure becomes the message that sends the
// user to registrar.
void CreateComponent();

// Runs the command named in Run().command; unknown commands do nothing.
void Dispatch(TParserParametros& parser);

#endif  // VANDREL_FRONTEND_ENTRY_H_
