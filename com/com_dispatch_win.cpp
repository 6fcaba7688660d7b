#include "com/com_dispatch.h"

#include "com/com_server.h"
#include "com/layer.h"

namespace com {

HRESULT ServerTypeInfo(REFIID iid, bool vtable_side, ITypeInfo** info) {
  *info = nullptr;
  // The system keeps a library loaded from a path once, so asking again
  // per object costs little.
  ITypeLib* library = nullptr;
  HRESULT status = LoadTypeLibEx(ServerPath().c_str(), REGKIND_NONE, &library);
  if (FAILED(status)) return status;
  ITypeInfo* dispatch = nullptr;
  status = library->GetTypeInfoOfGuid(iid, &dispatch);
  library->Release();
  if (FAILED(status)) return status;
  if (!vtable_side) {
    *info = dispatch;
    return S_OK;
  }
  // A dual interface's dispatch side refers to its vtable side as
  // implemented type -1.
  HREFTYPE vtable = 0;
  status = dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable);
  if (SUCCEEDED(status)) status = dispatch->GetRefTypeInfo(vtable, info);
  dispatch->Release();
  return status;
}

}  // namespace com
