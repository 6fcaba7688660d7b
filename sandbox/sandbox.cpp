#include "sandbox.h"

#include <chrono>
#include <thread>
#include <vector>

#include "log.h"
#include "soap.h"
#include "xml.h"

namespace sbx {
namespace {

const char kWsaaPath[] = "/ws/services/LoginCms";
const char kWsfePath[] = "/wsfev1/service.asmx";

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
  return a.substr(a.rfind('/') + 1);
}

const char* kind_name(FaultSpec::Kind k) {
  switch (k) {
    case FaultSpec::Kind::kLoseAnswer: return "lose-answer";
    case FaultSpec::Kind::kDrop: return "drop";
    case FaultSpec::Kind::kDelay: return "delay";
    case FaultSpec::Kind::kHttp500: return "http500";
    case FaultSpec::Kind::kGarbage: return "garbage";
  }
  return "?";
}

}  // namespace

Sandbox::Sandbox(const Options& opts, Store* store, Stats* stats, X509_STORE* trust)
    : opts_(opts), stats_(stats),
      wsaa_(store, stats, trust, opts.allow_relogin, opts.ticket_lifetime_s),
      wsfe_(store, opts.lenient_receptor) {}

Reply Sandbox::handle(const HttpRequest& req) {
  const std::string path = req.target.substr(0, req.target.find('?'));
  if (path == "/stats" && req.method == "GET") {
    Reply r;
    r.content_type = "application/json";
    r.body = stats_->json();
    return r;
  }
  const bool is_wsaa = path == kWsaaPath;
  if (!is_wsaa && path != kWsfePath) {
    log_line("%s: %s %s: not found", req.peer.c_str(), req.method.c_str(), path.c_str());
    return plain(404, "Not Found");
  }
  if (req.method != "POST") return plain(405, "Method Not Allowed");
  return serve_soap(req, is_wsaa);
}

Reply Sandbox::serve_soap(const HttpRequest& req, bool is_wsaa) {
  const auto start = std::chrono::steady_clock::now();
  SoapCall call;
  call.http = &req;
  call.parsed = parse_xml(req.body, &call.doc, &call.error);
  if (call.parsed) call.operation = soap_body_element(call.doc, &call.error);

  std::string op = is_wsaa ? "LoginCms" : wsfe_operation(call);
  if (!is_known_operation(op)) op = "unknown";
  const long long n = stats_->count_call(op);

  std::vector<const FaultSpec*> faults;
  for (const FaultSpec& f : opts_.faults)
    if (f.operation == op && f.call == n) faults.push_back(&f);
  auto has = [&](FaultSpec::Kind k) {
    for (const FaultSpec* f : faults)
      if (f->kind == k) return true;
    return false;
  };
  for (const FaultSpec* f : faults) {
    if (f->kind != FaultSpec::Kind::kDelay) continue;
    log_line("%s #%lld: fault delay %d ms", op.c_str(), n, f->delay_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(f->delay_ms));
  }
  if (has(FaultSpec::Kind::kDrop)) {
    log_line("%s #%lld from %s: fault drop, closed unprocessed", op.c_str(), n, req.peer.c_str());
    Reply r;
    r.action = Reply::Action::kClose;
    return r;
  }
  if (has(FaultSpec::Kind::kHttp500)) {
    log_line("%s #%lld from %s: fault http500, unprocessed", op.c_str(), n, req.peer.c_str());
    Reply r = plain(500, "500 - Internal server error.");
    r.content_type = "text/html";
    r.body = "<html><head><title>500 - Internal server error.</title></head>"
             "<body><h1>Server Error</h1></body></html>\n";
    return r;
  }

  std::string outcome;
  Reply reply;
  {
    std::lock_guard<std::mutex> lock(state_mu_);
    reply = is_wsaa ? wsaa_.login(call, &outcome) : wsfe_.call(call, &outcome);
  }
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start).count();
  for (const FaultSpec* f : faults) {
    if (f->kind == FaultSpec::Kind::kLoseAnswer) {
      log_line("%s #%lld from %s: %s; fault lose-answer, closed without answer",
               op.c_str(), n, req.peer.c_str(), outcome.c_str());
      reply = Reply();
      reply.action = Reply::Action::kClose;
      return reply;
    }
    if (f->kind == FaultSpec::Kind::kGarbage) {
      log_line("%s #%lld from %s: %s; fault %s, answered garbage", op.c_str(), n,
               req.peer.c_str(), outcome.c_str(), kind_name(f->kind));
      reply = Reply();
      reply.body = "\x1b\x7f garbage: not XML }{ <<<\n";
      return reply;
    }
  }
  log_line("%s #%lld from %s: %s (HTTP %d, %lld ms)", op.c_str(), n,
           req.peer.c_str(), outcome.c_str(), reply.status, ms);
  return reply;
}

}  // namespace sbx
