// qorbix.dll's classes: the engine's Cowsfev1 and Cowsaa, each behind the
// COM object that converts COM's types and gives its failures as error
// info. One DLL: WinHTTP and CryptoAPI are system DLLs, already cheap to
// load, so creating an object costs no more than on Linux's light fronts.
#include <memory>

#include "component/wsaa_server.h"
#include "component/wsfev1_server.h"
#include "platform/com_server.h"
#include "qorbix/wsaa_object.h"
#include "qorbix/wsfev1_object.h"

namespace {

HRESULT CreateWsfev1(REFIID iid, void** object) {
  return ServeNewObject(
      new Wsfev1Server(std::make_unique<qorbix::Wsfev1Object>()), iid, object);
}

HRESULT CreateWsaa(REFIID iid, void** object) {
  return ServeNewObject(
      new WsaaServer(std::make_unique<qorbix::WsaaObject>()), iid, object);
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
