// A small kit for in-process COM servers (DLLs): the objects' IUnknown and
// ISupportErrorInfo, their error info, the class factory, and the four entry
// points every server exports. A server lists its classes once
// (ServerClasses) and exports the entry points with a .def file.
#ifndef VANDREL_COM_COM_SERVER_H_
#define VANDREL_COM_COM_SERVER_H_

#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <string>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

// Objects and factories alive, and LockServer locks held: the server may
// be unloaded when both are zero.
void ServerObjectCreated();
void ServerObjectDestroyed();

// Sets the calling thread's COM error info to `text` for interface `iid`
// (none when `text` is empty, so no older one stays behind) and returns
// `status`.
HRESULT ReportComError(HRESULT status, const std::string& text, REFIID iid);

// The base of a server's COM objects: one interface, IUnknown and
// ISupportErrorInfo, reference counted and counted for DllCanUnloadNow.
template <class Interface>
class ComServerObject : public Interface, public ISupportErrorInfo {
 public:
  explicit ComServerObject(REFIID iid) : iid_(iid) { ServerObjectCreated(); }
  ComServerObject(const ComServerObject&) = delete;
  ComServerObject& operator=(const ComServerObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
    } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else if ((*object = OtherInterface(iid)) != nullptr) {
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsEqualIID(iid, iid_) || OtherInterface(iid) != nullptr ? S_OK : S_FALSE;
  }

 protected:
  virtual ~ComServerObject() { ServerObjectDestroyed(); }

  // Another interface the object serves (an object's dual interface for
  // late binding): the pointer QueryInterface hands out, else null.
  virtual void* OtherInterface(REFIID) { return nullptr; }

  // Runs one operation; an exception never crosses the COM boundary: it
  // becomes a failing status with its text as error info.
  template <class Operation>
  HRESULT Guarded(Operation operation) {
    try {
      return operation();
    } catch (const std::bad_alloc&) {
      return ReportComError(E_OUTOFMEMORY, "", iid_);
    } catch (const std::exception& e) {
      return ReportComError(E_UNEXPECTED, e.what(), iid_);
    }
  }
  HRESULT Report(HRESULT status, const std::string& text) {
    return ReportComError(status, text, iid_);
  }

 private:
  IID iid_;
  std::atomic<ULONG> refs_{0};
};

// AddRefs a new object, queries `iid` on it, and lets go of the first
// reference: what a factory hands out (or frees it when `iid` is refused).
template <class Object>
HRESULT ServeNewObject(Object* fresh, REFIID iid, void** object) {
  if (fresh == nullptr) return E_OUTOFMEMORY;
  fresh->AddRef();
  HRESULT status = fresh->QueryInterface(iid, object);
  fresh->Release();
  return status;
}

// One class a server serves.
struct ServedClass {
  const CLSID* class_id;
  const wchar_t* prog_id;  // "Library.Class"
  const wchar_t* name;     // shown as the class key's default value
  // Makes a new object and queries `iid` on it (ServeNewObject).
  HRESULT (*create)(REFIID iid, void** object);
};

struct ServedClasses {
  const ServedClass* items;
  size_t count;
};

// The classes of the server this kit is linked into: each server defines
// it once. The kit defines the four entry points over it, with their
// standard signatures; the server's .def file exports them by name.
//
// DllGetClassObject hands out a class factory; DllCanUnloadNow says S_OK
// once no object or factory is alive and no lock is held.
// DllRegisterServer writes each class under
// HKEY_LOCAL_MACHINE\Software\Classes: the CLSID key with InprocServer32
// (this DLL's full path, ThreadingModel Apartment) and ProgID, and the
// ProgID key with its CLSID. DllInstall(TRUE, L"user") writes the same
// under HKEY_CURRENT_USER\Software\Classes (regsvr32 /n /i:user), needing
// no rights. Both also write the type library the DLL carries, if any
// (com_server_typelib.h). DllUnregisterServer, and DllInstall(FALSE, ...)
// for its place, remove the keys of each class this DLL serves and its
// type library's; a class registered from another copy of the DLL stays as
// it is, and they then fail with SELFREG_E_CLASS rather than report a
// removal that did not happen (regsvr32 without /s also shows where the
// class stays, regsvr_notice.h).
const ServedClasses& ServerClasses();

// The full path of the server this kit is linked into (the kit is linked
// into each server, so the module holding it is the server), its file named
// as on the disk; empty when it cannot be told.
std::wstring ServerPath();

}  // namespace com

#endif  // VANDREL_COM_COM_SERVER_H_
