/*
 * Fetches both XML texts through one Wsfev1Proxy and writes each to its file.
 */
#include "run_context/exchange_dump.h"

#include "component/proxy/wsfev1_proxy.h"
#include "run_context/ansi_file.h"

void DumpExchange(Iwsfev1* component) {
  Wsfev1Proxy wsfe(component);
  WriteXmlDump("request.xml", wsfe.RequestXml());
  WriteXmlDump("response.xml", wsfe.ResponseXml());
}
