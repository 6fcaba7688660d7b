// qorbix.dll's classes: the engine's Cowsfev1, Cowsaa and Cowsfex, each behind the
// COM object that converts COM's types and gives its failures as error
// info. One DLL: WinHTTP and CryptoAPI are system DLLs, already cheap to
// load, so creating an object costs no more than Linux's light fronts.
#include <memory>

#include "component/server/component_classes.h"
#include "qorbix/wsaa/wsaa_object.h"
#include "qorbix/wsfe/wsfev1_object.h"
#include "qorbix/wsfe/wsfex_object.h"

namespace {

std::unique_ptr<Wsfev1Native> MakeWsfev1() { return std::make_unique<qorbix::Wsfev1Object>(); }

std::unique_ptr<WsaaNative> MakeWsaa() { return std::make_unique<qorbix::WsaaObject>(); }

std::unique_ptr<WsfexNative> MakeWsfex() { return std::make_unique<qorbix::WsfexObject>(); }

}  // namespace

const com::ServedClasses& com::ServerClasses() {
  return component::ComponentClasses<MakeWsfev1, MakeWsaa, MakeWsfex>();
}
