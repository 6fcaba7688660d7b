// diag's checks that go through the component: that it can be made and
// works, the computer's clock against WSAA's, whether WSFEv1 is up, and the
// login. Each returns its line; none raises.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_AFIP_CHECKS_H_
#define VANDREL_COMMANDS_DIAGNOSIS_AFIP_CHECKS_H_

#include <functional>

#include "commands/diagnosis/check_line.h"
#include "component/api/iwsfev1.h"
#include "component/proxy/wsfev1_proxy.h"
#include "com/com.h"
#include "run/settings.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

// How vandrel makes the component; raises with what the shop must do when
// it cannot (the component is not registered).
using ComponentFactory = std::function<ComPtr<Iwsfev1>()>;

// Makes the component and gives it the issuer and the WSFEv1 endpoint,
// which loads its engine: `*component` is set only when all of that works.
CheckLine CheckComponent(const ComponentFactory& create, const RunSettings& settings,
                         ComPtr<Iwsfev1>* component);

// The computer's clock against the time WSAA's answers carry: AFIP refuses
// a login request dated more than a few minutes off.
CheckLine CheckClock(Wsfev1Proxy& wsfe, const RunSettings& settings);

// FEDummy: WSFEv1 answers, and its servers say they are up.
CheckLine CheckService(Wsfev1Proxy& wsfe);

// A login with the issuer's files, or the ticket kept from an earlier one.
CheckLine CheckLogin(Wsfev1Proxy& wsfe, const RunSettings& settings);

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_AFIP_CHECKS_H_
