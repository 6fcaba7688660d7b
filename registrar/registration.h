// What the registration dialog does, apart from the dialog itself: finding
// the folder the component is loaded from, naming paths as the file system
// names them, running the system's registration tool on the component beside
// the program, and starting an elevated copy of the program. Kept free of the
// toolkit so that tests drive it directly.
//
// A folder is a path that ends with the system's separator (kPathDelim).
#ifndef VANDREL_REGISTRAR_REGISTRATION_H_
#define VANDREL_REGISTRAR_REGISTRATION_H_

#include <functional>
#include <string>
#include <vector>
#include "registrar/layer.h"

namespace registrar {

// What differs between systems is named once, in names.cpp and
// names_win.cpp.
// The separator of the components of a path.
extern const char kPathDelim;
// The component's library, as it ships beside the programs.
extern const char kComponentFile[];
// The registration tool: our `regsvr` beside the programs, or Windows'
// own in the system folder.
extern const char kRegsvrFile[];
// How long a click waits for the registration to finish.
constexpr int kRegistrationWaitMs = 3000;

// The path with every component as the file system names it, or the path
// unchanged when any component cannot be found.
std::string ExpandLongPath(const std::string& path);

// Expands the last component of `path` (which may end in a separator). A
// drive (or the root) is never changed. Sets *stop
// when that component does not exist; the result is then `path` itself.
std::string ExpandPathComponent(const std::string& path, bool* stop);

// The text with A to Z in lower case; other bytes (UTF-8) are kept.
std::string FoldAsciiCase(std::string text);

// The text up to and including the last separator, or "" when there is none.
std::string FolderPart(const std::string& path);

// The full path of this program's executable, and its folder.
std::string OwnExecutable();
std::string OwnFolder();

// Whether two folders are the same folder. They must be equal ignoring the
// case of A to Z; on a case-sensitive file system, where "App/" and "app/"
// are two, a different spelling must also name the same directory.
bool SameFolder(const std::string& a, const std::string& b);

// Whether a loaded module is the component's library: its file name
// contains kComponentFile, ignoring case.
bool IsComponentModule(const std::string& module_path);

// The folder of the last component library in a module list, each path
// expanded first; "" when none is in the list.
std::string FolderOfComponentModule(const std::vector<std::string>& modules);

// The folder the registered component is loaded from, or "" when it cannot
// be created. Creates a Cowsaa object so that its library is loaded, reads
// the module list of this process and releases the object again.
std::string FindRegisteredFolder();
// The same, the copy registered in `own_folder` (for the user or the
// machine) taken first, as vandrel takes it.
std::string FindRegisteredFolder(const std::string& own_folder);

// The messages of a registration.
extern const char kRegsvrNotStarted[];
std::string RegisteredMessage(const std::string& own_folder);
std::string NotRegisteredMessage(const std::string& own_folder);

// Where a registration writes: for the user who runs the program, which
// needs no rights (Windows: regsvr32 /n /i:user), or for every user of the
// machine, which needs an administrator. Linux's regsvr decides by itself
// (the user's file unless run as root).
enum class Scope { kUser, kMachine };

// The message of a registration for the user alone, and the question that
// then offers the machine's.
std::string RegisteredForUserMessage(const std::string& own_folder);
extern const char kOfferMachine[];

// The dialog's instructions. They ask for an administrator, as they always
// did; registering for the user (not elevated) they go on to say that this
// registration needs none.
std::string InstructionsText(Scope scope);

// What a click on the dialog's button does between disabling and enabling
// it: unloads unused component libraries, runs the registration tool
// silently on the component in `own_folder` (RunRegsvr) and checks where
// the component is now loaded from. Returns the message to show;
// *registered tells whether the registration took effect.
std::string RegisterComponent(const std::string& own_folder, const std::function<void(bool)>& busy,
                              bool* registered, Scope scope = Scope::kMachine);

// Starts kRegsvrFile silently on the component in `own_folder`, with that
// folder as working folder, and waits until it ends, at most
// kRegistrationWaitMs, with `busy(true)` before and `busy(false)` after the
// wait. False when it could not be started; then nothing is waited for.
bool RunRegsvr(const std::string& own_folder, const std::function<void(bool)>& busy,
               Scope scope = Scope::kMachine);

enum class Elevation {
  kDone,         // the elevated copy started (Windows) or ran and ended well
  kRefused,      // the user dismissed the authentication
  kUnavailable,  // no way to elevate, or the copy failed
};

// Starts `file` with `parameters` (none when empty) with administrator
// rights: through pkexec as root, keeping the X display, waiting for it to
// end; on Windows through the shell's "runas", returning once the shell
// has started it.
Elevation RunElevated(const std::string& file, const std::string& parameters);

}  // namespace registrar

#endif  // VANDREL_REGISTRAR_REGISTRATION_H_
