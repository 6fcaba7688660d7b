/*
 * Serves one small COM class through the server kit: one method sends a text through UTF-8 and
 * back, the other fails with a status and text its caller picks.
 */
#include "com/tests/win/kit_probe.h"

#include "com/com_server.h"
#include "com/com_text.h"

using namespace com;

namespace {

class KitProbe : public ComServerObject<IKitProbe> {
 public:
  KitProbe() : ComServerObject<IKitProbe>(IID_IKitProbe) {}

  HRESULT STDMETHODCALLTYPE Echo(BSTR text, BSTR* echoed) override {
    return Guarded([&] {
      *echoed = Utf8ToBstr(BstrToUtf8(text));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE Fail(BSTR text, LONG status) override {
    return Report(status, BstrToUtf8(text));
  }
};

HRESULT CreateProbe(REFIID iid, void** object) {
  return ServeNewObject(new KitProbe(), iid, object);
}

const ServedClass kClasses[] = {{&CLSID_KitProbe, kProgIdKitProbe, L"KitProbe", CreateProbe}};

}  // namespace

const ServedClasses& com::ServerClasses() {
  // The count comes from the array, so a class added to kClasses needs no change here.
  static const ServedClasses served = {kClasses, sizeof kClasses / sizeof kClasses[0]};
  return served;
}
