// The server side of COM objects: counting, error info, the class factory
// and the entry points that hand it out. Registration is in
// com_server_registry_win.cpp.
#include "com/com_server.h"

#include "com/com_text.h"
#include "com/layer.h"

namespace com {

namespace {

std::atomic<long> live_objects{0};
std::atomic<long> server_locks{0};

// Made per DllGetClassObject call and counted as a live object: the
// factory's code is in this DLL, so the DLL stays while COM holds one.
class ClassFactory final : public ComServerObject<IClassFactory> {
 public:
  explicit ClassFactory(const ServedClass& served)
      : ComServerObject<IClassFactory>(IID_IClassFactory), served_(served) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return Guarded([&] { return served_.create(iid, object); });
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) ++server_locks;
    else --server_locks;
    return S_OK;
  }

 private:
  const ServedClass& served_;
};

}  // namespace

void ServerObjectCreated() { ++live_objects; }
void ServerObjectDestroyed() { --live_objects; }

HRESULT ReportComError(HRESULT status, const std::string& text, REFIID iid) {
  if (text.empty()) {
    SetErrorInfo(0, nullptr);
    return status;
  }
  ICreateErrorInfo* creator = nullptr;
  if (FAILED(CreateErrorInfo(&creator))) return status;
  BSTR description = Utf8ToBstr(text);
  creator->SetDescription(description);
  SysFreeString(description);
  creator->SetGUID(iid);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  creator->Release();
  return status;
}

STDAPI DllGetClassObject(REFCLSID class_id, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const ServedClasses& classes = ServerClasses();
  for (size_t i = 0; i < classes.count; ++i) {
    if (!IsEqualCLSID(class_id, *classes.items[i].class_id)) continue;
    return ServeNewObject(new (std::nothrow) ClassFactory(classes.items[i]), iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return live_objects == 0 && server_locks == 0 ? S_OK : S_FALSE; }

}  // namespace com
