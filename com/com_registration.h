// Where Windows keeps a class's server, read the way both sides need it:
// the server writing its own registration, and a caller choosing which
// copy of a server to load.
#ifndef VANDREL_COM_COM_REGISTRATION_H_
#define VANDREL_COM_COM_REGISTRATION_H_

#include <string>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

// "{XXXXXXXX-...}" as the registry writes a GUID.
std::wstring GuidText(REFGUID guid);

// The default value (name null) or a named REG_SZ value of the key at
// `path` under `root`; empty when missing.
std::wstring RegistryText(HKEY root, const std::wstring& path, const wchar_t* name = nullptr);

// Sets the default (name null) or a named REG_SZ value of the key at
// `path` under `root`, creating the key. An ERROR_ code.
LONG SetRegistryText(HKEY root, const std::wstring& path, const wchar_t* name,
                     const std::wstring& value);

// Removes the key at `path` with everything under it; a key already gone
// is no failure. An ERROR_ code.
LONG DeleteRegistryTree(HKEY root, const std::wstring& path);

// The InprocServer32 path registered for the class under `root`
// (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE), Software\Classes; empty when
// the class is not registered there.
std::wstring RegisteredServer(HKEY root, REFCLSID class_id);

// The same in the other bitness's view of the classes (a 32-bit server
// asks the 64-bit one, and the reverse): on 64-bit Windows each bitness
// keeps its own CLSID keys, while ProgIDs and type libraries are shared
// between them. Empty when the class is not registered there, and on a
// 32-bit Windows, which has one view.
std::wstring RegisteredServerInOtherView(HKEY root, REFCLSID class_id);

// The full path of a loaded module, its file named as on the disk: the
// loader keeps the name it was asked for (regsvr32 QORBIX.DLL), the
// registry should hold the file's own.
std::wstring ModuleFileName(HMODULE module);

// True when both paths name the same file, in any letter case.
bool SameFile(const std::wstring& a, const std::wstring& b);

// The folder of a path, without its trailing separator.
std::wstring FolderOf(const std::wstring& path);

}  // namespace com

#endif  // VANDREL_COM_COM_REGISTRATION_H_
