// The scripted component as an in-process COM server (testcomponent.dll):
// the same classes, CLSIDs and ProgIDs as the real component, so vandrel.exe
// creates it wherever it is registered with regsvr32.
#include <cstdio>
#include <memory>
#include <string>

#include "component/wsaa_server.h"
#include "component/wsfev1_server.h"
#include "platform/com_server.h"
#include "tests/testcomponent/scripted_objects.h"

namespace {

// A script that does not read makes creation fail, as on Linux.
HRESULT CreateWsfev1(REFIID iid, void** object) {
  auto native = std::make_unique<testcomponent::Cowsfev1>();
  std::string error = native->Load();
  if (!error.empty()) {
    std::fprintf(stderr, "testcomponent: %s\n", error.c_str());
    return E_FAIL;
  }
  return ServeNewObject(new Wsfev1Server(std::move(native)), iid, object);
}

HRESULT CreateWsaa(REFIID iid, void** object) {
  return ServeNewObject(
      new WsaaServer(std::make_unique<testcomponent::Cowsaa>()), iid, object);
}

const ServedClass kClasses[] = {
    {&CLSID_Cowsfev1, kProgIdCowsfev1, L"Cowsfev1", CreateWsfev1},
    {&CLSID_Cowsaa, kProgIdCowsaa, L"Cowsaa", CreateWsaa},
};

}  // namespace

const ServedClasses& ServerClasses() {
  static const ServedClasses served = {kClasses, sizeof kClasses / sizeof kClasses[0]};
  return served;
}
