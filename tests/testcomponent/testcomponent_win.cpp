// The scripted component as an in-process COM server (testcomponent.dll):
// the same classes, CLSIDs and ProgIDs as the real component, so vandrel.exe
// creates it wherever it is registered with regsvr32.
#include <cstdio>
#include <memory>
#include <string>

#include "component/server/component_classes.h"
#include "tests/testcomponent/scripted_objects.h"

using namespace component;

namespace {

// A script that does not read makes creation fail, as on Linux.
std::unique_ptr<Wsfev1Native> MakeWsfev1() {
  auto native = std::make_unique<testcomponent::Cowsfev1>();
  std::string error = native->Load();
  if (error.empty()) return native;
  std::fprintf(stderr, "testcomponent: %s\n", error.c_str());
  return nullptr;
}

std::unique_ptr<WsaaNative> MakeWsaa() { return std::make_unique<testcomponent::Cowsaa>(); }

}  // namespace

const com::ServedClasses& com::ServerClasses() {
  return component::ComponentClasses<MakeWsfev1, MakeWsaa>();
}
