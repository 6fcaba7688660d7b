// afip-sandbox: a local stand-in for AFIP's WSAA and WSFEv1, for tests, demos
// and integrators. See README.md beside this file.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sandbox/clock.h"
#include "sandbox/cms_check.h"
#include "sandbox/options.h"
#include "sandbox/outage.h"
#include "sandbox/sandbox.h"
#include "sandbox/stats.h"
#include "sandbox/store.h"
#include "sandbox/tls_server.h"

namespace {

int g_stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
  const char c = 's';
  ssize_t ignored = write(g_stop_pipe[1], &c, 1);
  (void)ignored;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "afip-sandbox: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  sbx::Options opts;
  std::string error;
  if (!sbx::parse_options(argc, argv, &opts, &error)) {
    std::fprintf(stderr, "afip-sandbox: %s\n%s", error.c_str(), sbx::usage_text());
    return 2;
  }
  sbx::set_clock_offset(opts.clock_offset_s);
  signal(SIGPIPE, SIG_IGN);
  if (pipe2(g_stop_pipe, O_CLOEXEC) != 0) return fail("cannot create a pipe");
  struct sigaction sa = {};
  sa.sa_handler = on_stop_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  X509_STORE* trust = sbx::load_trust(opts.trust_ca, &error);
  if (!trust) return fail(error);
  sbx::Store store;
  if (!store.open(opts.state_dir, &error)) return fail(error);
  sbx::Stats stats(opts.state_dir + "/stats.json");
  sbx::Outage outage(opts.state_dir);
  if (!outage.reset_to(opts.unreachable, &error)) return fail(error);
  sbx::Sandbox sandbox(opts, &store, &stats, trust, &outage);

  sbx::ConnectionLimits limits;
  limits.read_timeout_s = opts.read_timeout_s;
  limits.max_body_bytes = opts.max_body_bytes;
  sbx::TlsServer server([&](const sbx::HttpRequest& r) { return sandbox.handle(r); }, &stats,
                        limits);
  if (!server.start(opts.listen_host, opts.listen_port, opts.tls_cert, opts.tls_key, opts.legacy_dh,
                    opts.no_secure_renegotiation, &error))
    return fail(error);

  std::printf("listening on %s\n", server.url().c_str());
  std::fflush(stdout);
  const size_t busy = server.run(g_stop_pipe[0], outage);
  if (busy == 0) {
    std::fprintf(stderr, "afip-sandbox: stopped\n");
    X509_STORE_free(trust);
    return 0;
  }
  std::fprintf(stderr, "afip-sandbox: stopped, %zu busy connection(s) cut\n", busy);
  // Every commit is durable, and one cut halfway is rolled back on the next
  // start as after a crash: a busy thread only loses its answer.
  _exit(0);
}
