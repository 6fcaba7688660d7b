// IDispatch for the objects of an in-process server, over a dual
// interface that the server's own type library (its resource TYPELIB 1)
// describes: names become DISPIDs and calls become calls of the dual
// interface's vtable through the system's ITypeInfo, so nothing here lists
// a method. A late-bound caller (VBScript, VB6, Visual FoxPro, VBA) reaches
// the object's operations this way; an early-bound one keeps its own
// interface.
#ifndef VANDREL_COM_COM_DISPATCH_H_
#define VANDREL_COM_COM_DISPATCH_H_

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

// The type information of the dual interface `iid` in this server's type
// library: its dispatch side, or its vtable side (the one ITypeInfo::Invoke
// calls through). A new reference, or null with the failing status.
HRESULT ServerTypeInfo(REFIID iid, bool vtable_side, ITypeInfo** info);

// The IDispatch methods of a dual interface `Dual`. The object deriving from
// it implements Dual's own methods and IUnknown's.
template <class Dual>
class DispatchOf : public Dual {
 public:
  explicit DispatchOf(REFIID iid) : iid_(iid) {}
  DispatchOf(const DispatchOf&) = delete;
  DispatchOf& operator=(const DispatchOf&) = delete;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return ServerTypeInfo(iid_, false, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = VtableInfo();
    if (info == nullptr) return E_UNEXPECTED;
    return info->GetIDsOfNames(names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* bad_argument) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = VtableInfo();
    if (info == nullptr) return E_UNEXPECTED;
    // A failing operation's error info becomes the caller's exception
    // (DISP_E_EXCEPTION with its description).
    return info->Invoke(static_cast<Dual*>(this), id, flags, params, result, exception,
                        bad_argument);
  }

 protected:
  ~DispatchOf() {
    if (vtable_info_ != nullptr) vtable_info_->Release();
  }

 private:
  // Loaded at the first late-bound call, so early-bound callers never pay
  // for the library.
  ITypeInfo* VtableInfo() {
    if (vtable_info_ == nullptr) ServerTypeInfo(iid_, true, &vtable_info_);
    return vtable_info_;
  }

  IID iid_;
  ITypeInfo* vtable_info_ = nullptr;
};

}  // namespace com

#endif  // VANDREL_COM_COM_DISPATCH_H_
