// What an in-process server tells the user of regsvr32 itself. regsvr32
// shows only the status a registration function returns, in its own words;
// a removal that leaves the registration of another copy in place needs
// the words of the server, naming that copy.
#ifndef VANDREL_COM_REGSVR_NOTICE_H_
#define VANDREL_COM_REGSVR_NOTICE_H_

#include <string>
#include <vector>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

#ifdef _WIN32
// Whether `command_line` (the process's own, GetCommandLineW) is regsvr32's
// run without /s: the one host whose user expects to be told, where a
// message box is the usual answer. Any other host (an installer, a test, a
// script that asked for silence) is told by the status alone.
bool RegsvrShowsMessages(const wchar_t* command_line);

// The Spanish text that says a class stays registered, for the user or for
// the machine (`root`), to the copy `registered` of the server: `server`, a
// copy elsewhere, removed nothing. It names the folder and how to remove it
// there.
std::wstring KeptRegistrationText(const std::wstring& prog_id, const std::wstring& server,
                                  const std::wstring& registered, HKEY root);

// Shows `text` in a message box titled with the server's file name when
// this process is regsvr32 run without /s; else does nothing.
void TellRegsvrUser(const std::wstring& server, const std::wstring& text);
#else
// The same for the stand-in, our regsvr: its arguments (argv[0] first),
// which this process reads from /proc/self/cmdline; the text names the
// library's folder; it goes to standard error, where regsvr writes its
// own failures.
bool RegsvrShowsMessages(const std::vector<std::string>& args);
std::string KeptRegistrationText(const std::string& class_name, const std::string& library,
                                 const std::string& registered);
void TellRegsvrUser(const std::string& text);
#endif

}  // namespace com

#endif  // VANDREL_COM_REGSVR_NOTICE_H_
