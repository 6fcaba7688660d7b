/*
 * Routes HTTP requests by path and serves the SOAP services behind them. handle answers /stats and
 * wrong paths or methods itself and gives the rest to serve_soap, which parses the body, counts
 * the call, applies the outage and the planned faults, and runs the service under one lock. The
 * order there decides what a fault means: unserved replies leave before the service runs, spoiled
 * ones after it has done its work.
 */
#include "sandbox/sandbox.h"

#include <chrono>
#include <thread>

#include "sandbox/fault_plan.h"
#include "sandbox/log.h"
#include "sandbox/soap.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

const char kWsaaPath[] = "/ws/services/LoginCms";
const char kWsfePath[] = "/wsfev1/service.asmx";
const char kWsfexPath[] = "/wsfexv1/service.asmx";

Reply plain(int status, const std::string& text) {
  Reply r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = text + "\n";
  return r;
}

// The WSFEv1 operation a request is for: the Body's element when the XML
// reads, else the last part of its SOAPAction.
std::string wsfe_operation(const SoapCall& call) {
  if (call.operation) return local_name(call.operation);
  const std::string* action = call.http->header("soapaction");
  if (!action) return "";
  std::string a = *action;
  if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = a.substr(1, a.size() - 2);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name is kept whole.
  // "a/b/FEParamGetCotizacion", quoted or not, gives FEParamGetCotizacion.
  return a.substr(a.rfind('/') + 1);
}

// What a call left unserved gets: a closed connection (drop), a reset one
// (reset) or HTTP 500.
Reply unserved(FaultSpec::Kind kind, const std::string& op, long long n, const std::string& peer) {
  if (kind == FaultSpec::Kind::kReset) {
    log_line("%s #%lld from %s: fault reset, connection reset unprocessed", op.c_str(), n,
             peer.c_str());
    Reply r;
    r.action = Reply::Action::kReset;
    return r;
  }
  if (kind == FaultSpec::Kind::kDrop) {
    log_line("%s #%lld from %s: fault drop, closed unprocessed", op.c_str(), n, peer.c_str());
    Reply r;
    r.action = Reply::Action::kClose;
    return r;
  }
  // Every kind but reset and drop ends here, so faults.unserved must hold no other kind than
  // http500 besides those two.
  log_line("%s #%lld from %s: fault http500, unprocessed", op.c_str(), n, peer.c_str());
  Reply r = plain(500, "500 - Internal server error.");
  r.content_type = "text/html";
  r.body =
      "<html><head><title>500 - Internal server error.</title></head>"
      "<body><h1>Server Error</h1></body></html>\n";
  return r;
}

// What a served call gets instead of its answer: a closed connection
// (lose-answer) or a body that is not XML (garbage).
Reply spoiled(FaultSpec::Kind kind, const std::string& op, long long n, const std::string& peer,
              const std::string& outcome) {
  // The service's real reply is not passed in, only its outcome for the log: the work was done,
  // but the client cannot learn of it.
  Reply r;
  if (kind == FaultSpec::Kind::kLoseAfter) {
    log_line("%s #%lld from %s: %s; fault lose-after, closed without answer", op.c_str(), n,
             peer.c_str(), outcome.c_str());
    r.action = Reply::Action::kClose;
    return r;
  }
  if (kind == FaultSpec::Kind::kLoseAnswer) {
    log_line("%s #%lld from %s: %s; fault lose-answer, closed without answer", op.c_str(), n,
             peer.c_str(), outcome.c_str());
    r.action = Reply::Action::kClose;
    return r;
  }
  log_line("%s #%lld from %s: %s; fault garbage, answered garbage", op.c_str(), n, peer.c_str(),
           outcome.c_str());
  r.body = "\x1b\x7f garbage: not XML }{ <<<\n";
  return r;
}

}  // namespace

// opts must outlive the Sandbox, because Padron keeps a reference to it. The services work on the
// same store, which is why serve_soap runs them under a single mutex.
Sandbox::Sandbox(const Options& opts, Store* store, Stats* stats, X509_STORE* trust,
                 const Outage* outage)
    : opts_(opts),
      stats_(stats),
      outage_(outage),
      wsaa_(store, stats, trust, opts.allow_relogin, opts.ticket_lifetime_s),
      wsfe_(store, opts),
      wsfex_(store, opts),
      padron_(store, opts) {}

Reply Sandbox::handle(const HttpRequest& req) {
  // The query string plays no part in routing; without a '?' find gives npos and the whole target
  // is kept.
  const std::string path = req.target.substr(0, req.target.find('?'));
  // This request is not counted as a call and gets no latency. Any other method on /stats falls
  // through to the 404.
  if (path == "/stats" && req.method == "GET") {
    Reply r;
    r.content_type = "application/json";
    r.body = stats_->json();
    return r;
  }
  Service service = Service::kNone;
  if (path == kWsaaPath) service = Service::kWsaa;
  else if (path == kWsfePath) service = Service::kWsfe;
  else if (path == kWsfexPath) service = Service::kWsfex;
  else if (path == kPadronPath) service = Service::kPadron;
  else if (path == kFceredPath) service = Service::kFcred;
  if (service == Service::kNone) {
    log_line("%s: %s %s: not found", req.peer.c_str(), req.method.c_str(), path.c_str());
    return plain(404, "Not Found");
  }
  if (req.method != "POST") return plain(405, "Method Not Allowed");
  // A reply that only closes the connection still waits out the latency below; a reset goes out at
  // once.
  Reply r = serve_soap(req, service);
  // --latency-ms: the network's share of an answer at AFIP, outside the
  // state lock so parallel clients wait side by side.
  if (opts_.latency_ms > 0 && r.action != Reply::Action::kReset)
    std::this_thread::sleep_for(std::chrono::milliseconds(opts_.latency_ms));
  return r;
}

Reply Sandbox::serve_soap(const HttpRequest& req, Service service) {
  const bool is_wsaa = service == Service::kWsaa;
  // Taken before parsing, so the logged time includes planned delays and the wait for the lock,
  // but not the latency handle adds.
  const auto start = std::chrono::steady_clock::now();
  SoapCall call;
  call.http = &req;
  // Unreadable XML is not refused here: the call goes on with a null operation, so it is still
  // counted and faults still apply to it.
  call.parsed = parse_xml(req.body, &call.doc, &call.error);
  if (call.parsed) call.operation = soap_body_element(call.doc, &call.error);

  std::string op = is_wsaa ? "LoginCms" : wsfe_operation(call);
  // Names not known share one count, so they do not use up the numbers of real operations.
  if (!is_known_operation(op)) op = "unknown";
  // Counted before the outage and fault checks, so calls cut off by them use up numbers too. If an
  // outage resets calls 1 and 2, a fault set for call 3 strikes the next one.
  const long long n = stats_->count_call(op);
  stats_->request_reads(req.reads);
  // Comes before the fault plan, so during an outage a fault planned for this call is passed over.
  if (outage_->covers(op)) {
    log_line("%s #%lld from %s: unreachable, connection reset", op.c_str(), n, req.peer.c_str());
    Reply r;
    r.action = Reply::Action::kReset;
    return r;
  }

  const CallFaults faults = faults_for_call(opts_.faults, op, n);
  // Slept before the lock is taken, so a delayed call does not hold up the others.
  for (int delay_ms : faults.delays_ms) {
    log_line("%s #%lld: fault delay %d ms", op.c_str(), n, delay_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  }
  // Returns before any service runs, so the store is untouched and the client can repeat the call
  // as if new.
  if (faults.unserved) return unserved(*faults.unserved, op, n, req.peer);
  // Travels to the service inside the call, since a lose-after fault has to stop the work partway.
  call.detail_limit = faults.detail_limit;

  std::string outcome;
  Reply reply;
  {
    // One lock covers all the services; Padron's methods rely on their caller holding it. It is
    // released before the reply is logged or spoiled.
    std::lock_guard<std::mutex> lock(state_mu_);
    switch (service) {
      case Service::kWsaa: reply = wsaa_.login(call, &outcome); break;
      case Service::kWsfe: reply = wsfe_.call(call, &outcome); break;
      case Service::kWsfex: reply = wsfex_.call(call, &outcome); break;
      case Service::kPadron: reply = padron_.persona(call, &outcome); break;
      case Service::kFcred: reply = padron_.fce_obligation(call, &outcome); break;
      // handle has already answered 404 for this value.
      case Service::kNone: break;
    }
  }
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  // The service has run by now, so whatever it stored stays even though its reply is thrown away.
  if (faults.spoiled) return spoiled(*faults.spoiled, op, n, req.peer, outcome);
  log_line("%s #%lld from %s: %s (HTTP %d, %lld ms)", op.c_str(), n, req.peer.c_str(),
           outcome.c_str(), reply.status, ms);
  return reply;
}

}  // namespace sbx
