/*
 * Turns the command line into an Options, checking each value as it is read and stopping at the
 * first bad one with a message in `*error`. parse_options walks the arguments and hands structured
 * values to one parser per option; those lean on parse_number for digits and ranges, and on
 * valid_cuit and is_known_operation for meaning. Values are stored as they pass, so after a
 * failure `opts` may be partly filled and should not be used. Rules that involve several options
 * are checked once all arguments have been read.
 */
#include "sandbox/options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace sbx {
namespace {

// The names that --fault and --unreachable accept, matched exactly and with case. An operation
// left out of this list cannot be given to either option.
const char* const kOperations[] = {"LoginCms",
                                   "FEDummy",
                                   "FECompUltimoAutorizado",
                                   "FECAESolicitar",
                                   "FECompConsultar",
                                   "FECompTotXRequest",
                                   "FEParamGetCotizacion",
                                   "FEParamGetPtosVenta",
                                   "FECAEASolicitar",
                                   "FECAEAConsultar",
                                   "FECAEARegInformativo",
                                   "FECAEASinMovimientoInformar",
                                   "FECAEASinMovimientoConsultar",
                                   "FEXDummy",
                                   "FEXAuthorize",
                                   "FEXGetLast_CMP",
                                   "FEXGetLast_ID",
                                   "FEXGetCMP",
                                   "FEXGetPARAM_Cbte_Tipo",
                                   "FEXGetPARAM_Tipo_Expo",
                                   "FEXGetPARAM_Incoterms",
                                   "FEXGetPARAM_Idiomas",
                                   "FEXGetPARAM_UMed",
                                   "FEXGetPARAM_DST_pais",
                                   "FEXGetPARAM_DST_CUIT",
                                   "FEXGetPARAM_MON",
                                   "FEXGetPARAM_PtoVenta",
                                   "getPersona_v2",
                                   "consultarMontoObligadoRecepcion"};

// Takes digits only, so a sign, a space or an empty text is refused. Both bounds are inclusive,
// and `*out` is untouched on failure.
bool parse_number(const std::string& text, long long lo, long long hi, long long* out) {
  // Eighteen digits stay below 10^18, which a long long holds, so strtoll cannot overflow. Leading
  // zeros count towards the eighteen.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Only loopback: the sandbox speaks with made-up credentials and must never be
// reachable from another machine.
bool parse_listen(const std::string& text, Options* opts, std::string* error) {
  // Without a port the text keeps "0", which lets the system choose a free one.
  std::string host = text, port = "0";
  // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:8443"
  // has `close` = 4, host "::1" and port "8443".
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) {
      *error = "bad --listen address: " + text;
      return false;
    }
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        *error = "bad --listen address: " + text;
        return false;
      }
      port = text.substr(close + 2);
    }
  } else {
    // An IPv6 address therefore needs its brackets: a bare "::1" splits into host ":" and port
    // "1", and the host is then refused.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
  }
  long long p;
  if (!parse_number(port, 0, 65535, &p)) {
    *error = "bad --listen port: " + port;
    return false;
  }
  // inet_pton reads numeric addresses only and nothing here resolves names, so this one name is
  // translated by hand.
  if (host == "localhost") host = "127.0.0.1";
  in_addr a4;
  in6_addr a6;
  bool loopback = false;
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) loopback = (ntohl(a4.s_addr) >> 24) == 127;
  else if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) loopback = IN6_IS_ADDR_LOOPBACK(&a6);
  else {
    *error = "bad --listen address: " + host;
    return false;
  }
  if (!loopback) {
    *error = "refusing to listen on " + host + ": the sandbox only listens on a loopback address";
    return false;
  }
  // Written only after every check, so a refused address leaves the previous one in place.
  opts->listen_host = host;
  opts->listen_port = static_cast<int>(p);
  return true;
}

bool parse_fault(const std::string& text, Options* opts, std::string* error) {
  const size_t a = text.find(':');
  // When the first colon is missing, `a + 1` would wrap to 0 and search from the start, so npos is
  // passed on instead. "FEDummy:2:delay-500" gives a = 7 and b = 9, hence call 2 and kind
  // "delay-500".
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  if (b == std::string::npos) {
    *error = "bad --fault (want OPERATION:N:KIND): " + text;
    return false;
  }
  FaultSpec f;
  f.operation = text.substr(0, a);
  // Takes all the rest, so a further colon becomes part of the kind and matches none of them.
  const std::string kind = text.substr(b + 1);
  if (!is_known_operation(f.operation)) {
    *error = "bad --fault operation: " + f.operation;
    return false;
  }
  if (!parse_number(text.substr(a + 1, b - a - 1), 1, 1LL << 40, &f.call)) {
    *error = "bad --fault call number (1 is the first call): " + text;
    return false;
  }
  long long ms = 0;
  if (kind == "lose-answer") {
    f.kind = FaultSpec::Kind::kLoseAnswer;
  } else if (kind == "drop") {
    f.kind = FaultSpec::Kind::kDrop;
  } else if (kind == "reset") {
    f.kind = FaultSpec::Kind::kReset;
  } else if (kind == "http500") {
    f.kind = FaultSpec::Kind::kHttp500;
  } else if (kind == "garbage") {
    f.kind = FaultSpec::Kind::kGarbage;
  } else if (kind.compare(0, 11, "lose-after-") == 0 &&
             parse_number(kind.substr(11), 0, 1 << 20, &f.details)) {
    // The condition has already stored K in `f.details`. A prefix followed by a bad number matches
    // no branch and ends in the error below.
    f.kind = FaultSpec::Kind::kLoseAfter;
  } else if (kind.compare(0, 6, "delay-") == 0 &&
             parse_number(kind.substr(6), 0, 3600 * 1000, &ms)) {
    f.kind = FaultSpec::Kind::kDelay;
    // At most 3,600,000, one hour, so the cast loses nothing.
    f.delay_ms = static_cast<int>(ms);
  } else {
    *error =
        "bad --fault kind (lose-answer, lose-after-K, drop, reset, "
        "delay-MS, http500, garbage): " +
        kind;
    return false;
  }
  // Repeated options add up in the order given; none replaces an earlier one.
  opts->faults.push_back(f);
  return true;
}

// The switches that take no value; null for any other argument.
bool* switch_named(const std::string& arg, Options* opts) {
  // Returns the field itself so that the caller can set it; null tells parse_options that the
  // argument needs a value. A new switch is added here, not in the chain of options with values.
  if (arg == "--allow-relogin") return &opts->allow_relogin;
  if (arg == "--lenient-receptor") return &opts->lenient_receptor;
  if (arg == "--legacy-dh") return &opts->legacy_dh;
  if (arg == "--no-secure-renegotiation") return &opts->no_secure_renegotiation;
  return nullptr;
}

// Seconds, signed, within ten years either way.
bool parse_offset(const std::string& text, long long* out) {
  // The sign is taken off first because parse_number refuses it: "-3600" is read as 3600 and
  // negated. A lone "-" leaves an empty text, which fails.
  const bool negative = !text.empty() && text[0] == '-';
  long long v;
  if (!parse_number(negative ? text.substr(1) : text, 0, 10LL * 366 * 86400, &v)) return false;
  *out = negative ? -v : v;
  return true;
}

// MONID:VALUE, VALUE a positive decimal, "none" or "err600".
bool parse_quote(const std::string& text, Options* opts, std::string* error) {
  const size_t colon = text.find(':');
  Quote q;
  q.mon_id = text.substr(0, colon);
  q.value = colon == std::string::npos ? "" : text.substr(colon + 1);
  // Requires at least one digit other than zero, so "0.00" fails while "0.5" passes. The find and
  // rfind comparison allows one point at most, and holds without any since both then give npos.
  bool number = !q.value.empty() && q.value.find_first_not_of("0123456789.") == std::string::npos &&
                q.value.find('.') == q.value.rfind('.') &&
                q.value.find_first_of("123456789") != std::string::npos;
  // Both words leave the value empty, and `refused_600` tells them apart. It has to be set before
  // clear() wipes the text it is compared with.
  if (q.value == "none" || q.value == "err600") {
    q.refused_600 = q.value == "err600";
    q.value.clear();
    number = true;
  }
  if (q.mon_id.size() != 3 || colon == std::string::npos || !number) {
    *error = "bad --quote (want MONID:VALUE, MONID:none or MONID:err600): " + text;
    return false;
  }
  // The last one given for a currency wins, over the defaults too.
  auto& qs = opts->quotes;
  // "--quote DOL:1200" removes the default "DOL" entry before adding its own, so each currency has
  // a single quote.
  qs.erase(std::remove_if(qs.begin(), qs.end(),
                          [&](const Quote& old) { return old.mon_id == q.mon_id; }),
           qs.end());
  qs.push_back(q);
  return true;
}

// CUIT:CONDICION:NOMBRE; the name may hold ':'.
bool parse_persona(const std::string& text, Options* opts, std::string* error) {
  const size_t a = text.find(':');
  const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
  Persona p;
  long long condition = -1;
  // The order matters: the colons must be found before the text is cut at them, and valid_cuit
  // reads the number parse_number has just stored. The range 0 to 6 still lets 2 and 3 through, so
  // the accepted conditions are listed one by one.
  const bool ok =
      b != std::string::npos && parse_number(text.substr(0, a), 0, 99999999999LL, &p.cuit) &&
      valid_cuit(p.cuit) && parse_number(text.substr(a + 1, b - a - 1), 0, 6, &condition) &&
      (condition == 0 || condition == 1 || condition == 4 || condition == 5 || condition == 6) &&
      b + 1 < text.size();
  if (!ok) {
    *error =
        "bad --persona (want CUIT:CONDICION:NOMBRE, a valid CUIT, CONDICION 0, 1, 4, 5 or 6): " +
        text;
    return false;
  }
  p.condition = static_cast<int>(condition);
  // Cut at the second colon only, which is what lets the name contain more of them.
  p.name = text.substr(b + 1);
  opts->personas.push_back(p);
  return true;
}

// CUIT:MONTO, MONTO a decimal.
bool parse_fce(const std::string& text, Options* opts, std::string* error) {
  const size_t colon = text.find(':');
  FceObligado f;
  if (colon != std::string::npos) f.amount = text.substr(colon + 1);
  // The amount stays text and is checked only for its characters. Unlike a quote, it may be zero.
  const bool ok = colon != std::string::npos &&
                  parse_number(text.substr(0, colon), 0, 99999999999LL, &f.cuit) &&
                  valid_cuit(f.cuit) && !f.amount.empty() &&
                  f.amount.find_first_not_of("0123456789.") == std::string::npos &&
                  f.amount.find('.') == f.amount.rfind('.');
  if (!ok) {
    *error = "bad --fce-obligado (want CUIT:MONTO): " + text;
    return false;
  }
  opts->fce_obligados.push_back(f);
  return true;
}

// N[:cae|:caea][:blocked][:baja-YYYYMMDD]
bool parse_point(const std::string& text, Options* opts, std::string* error) {
  PointOfSale p;
  size_t start = 0;
  bool first = true, ok = true;
  // `<=` gives an empty text, or the empty part after a trailing colon, its own turn, and both are
  // refused. After the last part `start` is size + 1, which ends the loop.
  while (ok && start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    // The number has to come first; the parts after it may come in any order, and the later of
    // "cae" and "caea" wins. "3:caea:blocked" gives number 3 with `caea` and `blocked` set. A
    // "baja-" part must be 13 characters long, the prefix of 5 and 8 digits.
    if (first) ok = parse_number(part, 1, 99998, &p.number);
    else if (part == "cae" || part == "caea") p.caea = part == "caea";
    else if (part == "fex") p.fex = true;
    else if (part == "blocked") p.blocked = true;
    else if (part.compare(0, 5, "baja-") == 0 && part.size() == 13 &&
             part.find_first_not_of("0123456789", 5) == std::string::npos)
      p.fch_baja = part.substr(5);
    else ok = false;
    first = false;
    start = end + 1;
  }
  if (!ok) {
    *error = "bad --pto-vta (want N[:cae|:caea|:fex][:blocked][:baja-YYYYMMDD]): " + text;
    return false;
  }
  opts->points.push_back(p);
  return true;
}

}  // namespace

bool is_unreachable_name(const std::string& name) {
  // "all" is accepted here but not by is_known_operation, so --fault still needs a single
  // operation.
  return name == "all" || is_known_operation(name);
}

bool valid_cuit(long long cuit) {
  // This range is exactly the eleven-digit numbers, so `digits[10]` below exists.
  if (cuit < 10000000000LL || cuit > 99999999999LL) return false;
  static const int weights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  const std::string digits = std::to_string(cuit);
  int sum = 0;
  // The first ten digits are weighted and the eleventh is the check digit. For 20000000001 the sum
  // is 2 * 5 = 10, the remainder 10 and the check 11 - 10 = 1, which matches the last digit.
  for (int i = 0; i < 10; ++i) sum += (digits[i] - '0') * weights[i];
  int check = 11 - sum % 11;
  // A remainder of 0 gives 11, written as 0. A remainder of 1 gives 10, which no single digit can
  // express, so such a number is refused whatever its last digit.
  if (check == 11) check = 0;
  return check != 10 && check == digits[10] - '0';
}

bool is_known_operation(const std::string& name) {
  for (const char* op : kOperations)
    if (name == op) return true;
  return false;
}

const char* usage_text() {
  // Written by hand and not derived from the parser, so a new option has to be added here as well.
  return "usage: afip-sandbox --tls-cert FILE --tls-key FILE --trust-ca FILE "
         "--state DIR\n"
         "         [--listen ADDR:PORT] [--fault OPERATION:N:KIND]... "
         "[--allow-relogin]\n"
         "         [--lenient-receptor] [--legacy-dh | --no-secure-renegotiation]\n"
         "         [--clock-offset SECONDS]\n"
         "         [--read-timeout SECONDS] [--ticket-lifetime SECONDS]\n"
         "         [--latency-ms MS] [--reg-x-req N] [--quote MONID:VALUE]...\n"
         "         [--pto-vta N[:cae|:caea|:fex][:blocked][:baja-YYYYMMDD]]...\n"
         "         [--persona CUIT:CONDICION:NOMBRE]... [--fce-obligado CUIT:MONTO]...\n"
         "         [--unreachable all|OPERATION]...\n";
}

bool parse_options(int argc, char** argv, Options* opts, std::string* error) {
  // AFIP's quotes of the two currencies a shop bills in most; --quote
  // overrides either and adds others.
  opts->quotes = {{"DOL", "1180.5"}, {"060", "1275.25"}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    const size_t eq = arg.find('=');
    // Only the first '=' splits, so "--state=/tmp/a=b" keeps "/tmp/a=b" as its value.
    const bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
    if (inline_value) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Switches are handled before any value is fetched, otherwise one would swallow the argument
    // after it.
    if (bool* flag = switch_named(arg, opts)) {
      if (inline_value) {
        *error = arg + " takes no value";
        return false;
      }
      *flag = true;
      continue;
    }
    if (!inline_value) {
      // Comes before the name is looked up, so an unknown option at the very end is reported as
      // missing its value.
      if (i + 1 >= argc) {
        *error = "missing value for " + arg;
        return false;
      }
      // The next argument is taken whatever it looks like, which is what lets "--clock-offset -5"
      // work. Advancing `i` keeps the loop from reading it again as an option.
      value = argv[++i];
    }
    long long n;
    if (arg == "--listen") {
      if (!parse_listen(value, opts, error)) return false;
    } else if (arg == "--tls-cert") {
      // Paths are stored unopened, and a repeated option replaces the earlier value.
      opts->tls_cert = value;
    } else if (arg == "--tls-key") {
      opts->tls_key = value;
    } else if (arg == "--trust-ca") {
      opts->trust_ca = value;
    } else if (arg == "--state") {
      opts->state_dir = value;
    } else if (arg == "--fault") {
      if (!parse_fault(value, opts, error)) return false;
    } else if (arg == "--read-timeout") {
      if (!parse_number(value, 1, 3600, &n)) {
        *error = "bad --read-timeout: " + value;
        return false;
      }
      opts->read_timeout_s = static_cast<int>(n);
    } else if (arg == "--clock-offset") {
      if (!parse_offset(value, &opts->clock_offset_s)) {
        *error = "bad --clock-offset (seconds, may be negative): " + value;
        return false;
      }
    } else if (arg == "--latency-ms") {
      // Up to 600,000 ms, ten minutes; 0 is allowed here, while the timeouts start at 1.
      if (!parse_number(value, 0, 600 * 1000, &n)) {
        *error = "bad --latency-ms: " + value;
        return false;
      }
      opts->latency_ms = static_cast<int>(n);
    } else if (arg == "--reg-x-req") {
      if (!parse_number(value, 1, 10000, &opts->reg_x_req)) {
        *error = "bad --reg-x-req (1 to 10000): " + value;
        return false;
      }
    } else if (arg == "--quote") {
      if (!parse_quote(value, opts, error)) return false;
    } else if (arg == "--pto-vta") {
      if (!parse_point(value, opts, error)) return false;
    } else if (arg == "--persona") {
      if (!parse_persona(value, opts, error)) return false;
    } else if (arg == "--fce-obligado") {
      if (!parse_fce(value, opts, error)) return false;
    } else if (arg == "--unreachable") {
      // Checked here so that a misspelt operation stops the start instead of matching nothing
      // later.
      if (!is_unreachable_name(value)) {
        *error = "bad --unreachable (all, or an operation): " + value;
        return false;
      }
      opts->unreachable.push_back(value);
    } else if (arg == "--ticket-lifetime") {
      // One second to one day, 86400 seconds.
      if (!parse_number(value, 1, 24 * 3600, &n)) {
        *error = "bad --ticket-lifetime: " + value;
        return false;
      }
      opts->ticket_lifetime_s = n;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Checked after the loop because options may come in any order. An empty value, as in
  // "--state=", counts as missing.
  if (opts->tls_cert.empty() || opts->tls_key.empty() || opts->trust_ca.empty() ||
      opts->state_dir.empty()) {
    *error = "--tls-cert, --tls-key, --trust-ca and --state are required";
    return false;
  }
  // The first mode configures an OpenSSL context and the second is served by GnuTLS, so one server
  // cannot apply both.
  if (opts->legacy_dh && opts->no_secure_renegotiation) {
    *error = "--legacy-dh and --no-secure-renegotiation cannot be combined";
    return false;
  }
  return true;
}

}  // namespace sbx
