/*
 * Reads the component's request and response texts through a Wsfev1Proxy and hands each to
 * WriteXmlDump, the request first.
 */
#include "run/exchange_dump.h"

#include "component/proxy/wsfev1_proxy.h"
#include "run/ansi_file.h"
#include "run/layer.h"

namespace vandrel::run {

void DumpExchange(Iwsfev1* component, const std::string& ansi_code_page) {
  Wsfev1Proxy wsfe(component);
  WriteXmlDump("request.xml", wsfe.RequestXml(), ansi_code_page);
  WriteXmlDump("response.xml", wsfe.ResponseXml(), ansi_code_page);
}

}  // namespace vandrel::run
