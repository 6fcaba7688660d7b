// The caller's side of COM under Windows: creating registered classes in
// this thread's single-threaded apartment and turning failing statuses into
// exceptions with the component's error info.
#include "com/com.h"
#include "com/com_registration.h"
#include "com/com_status.h"
#include "com/layer.h"

namespace com {

namespace {

// Once per process, on the thread that first creates an object (vandrel's
// only thread), and never left: the apartment lasts until the process
// ends. A thread already in COM (S_FALSE, or another apartment's mode) is
// used as it is.
void EnterApartment() {
  static const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)entered;
}

// The system's text for a status, without its closing period and line
// end. Wine's system has texts for few statuses: the well-known ones then
// read as on Windows, any other as its number.
std::string StatusText(HRESULT status) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  while (length > 0 && (text[length - 1] <= L' ' || text[length - 1] == L'.')) --length;
  std::string message = length > 0 ? WideToUtf8(text, length) : "";
  LocalFree(text);
  if (message.empty()) message = KnownStatusText(status);
  return message.empty() ? StatusCodeText(status) : message;
}

// The thread's error info, taken (and so cleared) whatever the object, so
// that none is left to be mistaken for a later failure's; its description
// counts only when the object says it gives error info.
std::string ErrorInfoText(IUnknown* object) {
  IErrorInfo* info = nullptr;
  if (::GetErrorInfo(0, &info) != S_OK || info == nullptr) return "";
  std::string text;
  ISupportErrorInfo* support = nullptr;
  if (object != nullptr && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo,
                                                            reinterpret_cast<void**>(&support)))) {
    support->Release();
    BSTR description = nullptr;
    if (SUCCEEDED(info->GetDescription(&description))) text = BstrToUtf8(description);
    SysFreeString(description);
  }
  info->Release();
  return text;
}

void* QueryOrRaise(IUnknown* unknown, REFIID iid) {
  void* object = nullptr;
  HRESULT status = unknown->QueryInterface(iid, &object);
  unknown->Release();
  if (FAILED(status) || object == nullptr)
    throw EOleException(StatusText(E_NOINTERFACE), E_NOINTERFACE);
  return object;
}

}  // namespace

void OleCheck(HRESULT status, IUnknown* object) {
  if (SUCCEEDED(status)) return;
  std::string text = ErrorInfoText(object);
  throw EOleException(text.empty() ? StatusText(status) : text, status);
}

void* CreateComObject(REFCLSID class_id, REFIID iid) {
  EnterApartment();
  IUnknown* unknown = nullptr;
  HRESULT status = CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    reinterpret_cast<void**>(&unknown));
  if (FAILED(status) || unknown == nullptr)
    throw EOleException(StatusText(FAILED(status) ? status : E_POINTER), status);
  return QueryOrRaise(unknown, iid);
}

void* CreateComObject(const std::string& prog_id, REFIID iid) {
  EnterApartment();
  CLSID class_id;
  BSTR name = Utf8ToBstr(prog_id);
  HRESULT status = CLSIDFromProgID(name, &class_id);
  SysFreeString(name);
  if (FAILED(status)) throw EOleException(StatusText(status), status);
  return CreateComObject(class_id, iid);
}

namespace {

// The file of the module whose code an interface's first method is in:
// the server that made the object.
std::wstring ServingModule(IUnknown* object) {
  HMODULE module = nullptr;
  void* first_method = (*reinterpret_cast<void***>(object))[0];
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(first_method), &module))
    return L"";
  return ModuleFileName(module);
}

// The server registered for the class, for the user or for the machine,
// that lives in `folder`; empty when neither does.
std::wstring RegisteredIn(const std::wstring& folder, REFCLSID class_id) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    std::wstring server = RegisteredServer(root, class_id);
    if (!server.empty() && SameFile(FolderOf(server), folder)) return server;
  }
  return L"";
}

// What COM does for an in-process server, done on the file named: load
// it, ask its class factory, make the object. The library stays loaded
// for the process's life, as a server COM loaded would until
// CoFreeUnusedLibraries.
void* CreateFromFile(const std::wstring& server, REFCLSID class_id, REFIID iid) {
  HMODULE library = LoadLibraryExW(server.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    HRESULT status = HRESULT_FROM_WIN32(GetLastError());
    throw EOleException(StatusText(status), status);
  }
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
  if (get == nullptr) throw EOleException(StatusText(CO_E_ERRORINDLL), CO_E_ERRORINDLL);
  IClassFactory* factory = nullptr;
  HRESULT status = get(class_id, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(status) || factory == nullptr)
    throw EOleException(StatusText(FAILED(status) ? status : E_POINTER), status);
  IUnknown* unknown = nullptr;
  status = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  factory->Release();
  if (FAILED(status) || unknown == nullptr)
    throw EOleException(StatusText(FAILED(status) ? status : E_POINTER), status);
  return QueryOrRaise(unknown, iid);
}

}  // namespace

void* CreateComObjectPreferring(const std::string& folder, REFCLSID class_id, REFIID iid,
                                std::string* other_folder) {
  EnterApartment();
  BSTR folder_text = Utf8ToBstr(folder);
  std::wstring wide_folder(folder_text, SysStringLen(folder_text));
  SysFreeString(folder_text);
  while (!wide_folder.empty() && (wide_folder.back() == L'\\' || wide_folder.back() == L'/'))
    wide_folder.pop_back();
  std::wstring own = RegisteredIn(wide_folder, class_id);
  void* object = nullptr;
  // A copy registered here that does not load (deleted, damaged) leaves
  // the choice to the system's registration; the folder line tells.
  if (!own.empty()) {
    try {
      object = CreateFromFile(own, class_id, iid);
    } catch (const EOleException&) {
    }
  }
  if (object == nullptr) object = CreateComObject(class_id, iid);
  std::wstring used = FolderOf(ServingModule(static_cast<IUnknown*>(object)));
  other_folder->clear();
  if (!used.empty() && !SameFile(used, wide_folder))
    *other_folder = WideToUtf8(used.c_str(), used.size());
  return object;
}

}  // namespace com
