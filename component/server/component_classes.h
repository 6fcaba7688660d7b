// The classes every DLL that serves the component registers under real COM:
// Cowsfev1, Cowsaa and, where the DLL makes it, Cowsfex, with their CLSIDs
// and ProgIDs, each handed out behind
// its COM object. The DLL names how its native objects are made; a maker
// that gives nullptr makes creation fail.
#ifndef VANDREL_COMPONENT_SERVER_COMPONENT_CLASSES_H_
#define VANDREL_COMPONENT_SERVER_COMPONENT_CLASSES_H_

#include <memory>
#include <utility>

#include "component/server/wsaa_server.h"
#include "component/server/wsfev1_server.h"
#include "component/server/wsfex_server.h"
#include "com/com_server.h"
#include "component/server/layer.h"

namespace component {

template <std::unique_ptr<Wsfev1Native> (*MakeWsfev1)(), std::unique_ptr<WsaaNative> (*MakeWsaa)(),
          std::unique_ptr<WsfexNative> (*MakeWsfex)() = nullptr>
const ServedClasses& ComponentClasses() {
  static const ServedClass classes[] = {
      {&CLSID_Cowsfev1, kProgIdCowsfev1, L"Cowsfev1",
       [](REFIID iid, void** object) -> HRESULT {
         std::unique_ptr<Wsfev1Native> native = MakeWsfev1();
         if (native == nullptr) return E_FAIL;
         return ServeNewObject(new Wsfev1Server(std::move(native)), iid, object);
       }},
      {&CLSID_Cowsaa, kProgIdCowsaa, L"Cowsaa",
       [](REFIID iid, void** object) -> HRESULT {
         std::unique_ptr<WsaaNative> native = MakeWsaa();
         if (native == nullptr) return E_FAIL;
         return ServeNewObject(new WsaaServer(std::move(native)), iid, object);
       }},
      {&CLSID_Cowsfex, kProgIdCowsfex, L"Cowsfex",
       [](REFIID iid, void** object) -> HRESULT {
         if constexpr (MakeWsfex == nullptr) {
           return E_FAIL;
         } else {
           std::unique_ptr<WsfexNative> native = MakeWsfex();
           if (native == nullptr) return E_FAIL;
           return ServeNewObject(new WsfexServer(std::move(native)), iid, object);
         }
       }},
  };
  // A DLL that makes no Cowsfex serves the first two only.
  static const ServedClasses served = {classes, MakeWsfex == nullptr ? 2u : 3u};
  return served;
}

}  // namespace component

#endif  // VANDREL_COMPONENT_SERVER_COMPONENT_CLASSES_H_
