/*
 * Pulls one HTTP/1.x request at a time out of a ByteStream and reports refusals as a ReadStatus.
 * read_request waits for the blank line that ends the head, has parse_head split it, then takes
 * the body by its declared length or through read_chunked. Bytes leave `buf` only as they are
 * consumed, so whatever follows a request stays there for the next call. After a status other than
 * kOk the stream may have stopped in the middle of a request.
 */
#include "sandbox/http_reader.h"

namespace sbx {
namespace {

std::string lowercase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

ReadStatus parse_head(const std::string& head, HttpRequest* req) {
  size_t eol = head.find("\r\n");
  const std::string first = head.substr(0, eol);
  const size_t s1 = first.find(' ');
  // "GET / HTTP/1.1" gives s1 = 3 and s2 = 5. A third space would land in the version and fail its
  // eight-character test.
  const size_t s2 = s1 == std::string::npos ? s1 : first.find(' ', s1 + 1);
  if (s2 == std::string::npos) return ReadStatus::kBad;
  req->method = first.substr(0, s1);
  req->target = first.substr(s1 + 1, s2 - s1 - 1);
  req->version = first.substr(s2 + 1);
  if (req->method.empty() || req->target.empty() || req->version.compare(0, 7, "HTTP/1.") != 0 ||
      req->version.size() != 8)
    return ReadStatus::kBad;
  // The caller leaves the last header's CRLF on `head`, so the loop ends at the line end that has
  // nothing after it.
  while (eol != std::string::npos && eol + 2 < head.size()) {
    const size_t start = eol + 2;
    eol = head.find("\r\n", start);
    const std::string line = head.substr(start, eol - start);
    const size_t colon = line.find(':');
    // A line that starts with a blank would be a folded continuation of the previous header; it is
    // refused, not joined.
    if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t')
      return ReadStatus::kBad;
    req->headers.emplace_back(lowercase(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return ReadStatus::kOk;
}

// The one framing header that may appear, or kBad when it repeats.
ReadStatus single_header(const HttpRequest& req, const std::string& name, const std::string** out) {
  *out = nullptr;
  for (const auto& h : req.headers) {
    if (h.first != name) continue;
    if (*out) return ReadStatus::kBad;
    *out = &h.second;
  }
  return ReadStatus::kOk;
}

ReadStatus read_chunked(ByteStream& s, size_t max, Clock::time_point deadline, std::string* body) {
  for (;;) {
    std::string line;
    ReadStatus st = s.line(&line, 1024, deadline);
    if (st != ReadStatus::kOk) return st;
    const std::string size_text = trim(line.substr(0, line.find(';')));
    // Eight hex digits reach at most 0xFFFFFFFF, which bounds the sum below. "1A;x=1" is cut to
    // "1A", 1 * 16 + 10 = 26 bytes, and need() then waits for 28 to include the closing CRLF.
    if (size_text.empty() || size_text.size() > 8) return ReadStatus::kBad;
    size_t size = 0;
    for (char c : size_text) {
      const int v = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
      if (v < 0) return ReadStatus::kBad;
      size = size * 16 + static_cast<size_t>(v);
    }
    if (size == 0) break;
    // Tested before need(), so a chunk that would pass the limit is refused without waiting for
    // its data.
    if (body->size() + size > max) return ReadStatus::kTooLarge;
    if ((st = s.need(size + 2, deadline)) != ReadStatus::kOk) return st;
    if (s.buf.compare(size, 2, "\r\n") != 0) return ReadStatus::kBad;
    body->append(s.buf, 0, size);
    s.buf.erase(0, size + 2);
  }
  for (;;) {  // trailers, ignored
    std::string line;
    const ReadStatus st = s.line(&line, 8192, deadline);
    if (st != ReadStatus::kOk) return st;
    if (line.empty()) return ReadStatus::kOk;
  }
}

}  // namespace

Clock::time_point after(int seconds) { return Clock::now() + std::chrono::seconds(seconds); }

ReadStatus ByteStream::need(size_t n, Clock::time_point deadline) {
  while (buf.size() < n) {
    const ReadStatus st = fill(deadline);
    if (st != ReadStatus::kOk) return st;
  }
  return ReadStatus::kOk;
}

ReadStatus ByteStream::line(std::string* out, size_t max, Clock::time_point deadline) {
  size_t pos;
  // The whole buffer is searched again after each fill, so a CRLF split between two fills is still
  // found.
  while ((pos = buf.find("\r\n")) == std::string::npos) {
    if (buf.size() > max) return ReadStatus::kBad;
    const ReadStatus st = fill(deadline);
    if (st != ReadStatus::kOk) return st;
  }
  *out = buf.substr(0, pos);
  buf.erase(0, pos + 2);
  return ReadStatus::kOk;
}

ReadStatus read_request(ByteStream& s, const ConnectionLimits& limits, HttpRequest* req) {
  // Fixed once for head, body and interim answer together; a fill that brings bytes does not
  // extend it.
  const Clock::time_point deadline = after(limits.read_timeout_s);
  size_t end;
  // Empty lines ahead of the request line are dropped, and again after each fill, since their CRLF
  // may arrive in pieces.
  for (;;) {
    while (s.buf.compare(0, 2, "\r\n") == 0) s.buf.erase(0, 2);
    if ((end = s.buf.find("\r\n\r\n")) != std::string::npos) break;
    if (s.buf.size() > limits.max_header_bytes) return ReadStatus::kHeadersTooLarge;
    const ReadStatus st = s.fill(deadline);
    if (st != ReadStatus::kOk) return st;
  }
  // One fill can bring an oversized head together with its end, in which case the check inside the
  // loop never saw it.
  if (end > limits.max_header_bytes) return ReadStatus::kHeadersTooLarge;
  ReadStatus st = parse_head(s.buf.substr(0, end + 2), req);
  if (st != ReadStatus::kOk) return st;
  s.buf.erase(0, end + 4);

  const std::string *te, *cl;
  // Two lengths, or a length beside chunked, would leave the end of the body ambiguous, so either
  // is refused.
  if (single_header(*req, "transfer-encoding", &te) != ReadStatus::kOk ||
      single_header(*req, "content-length", &cl) != ReadStatus::kOk || (te && cl))
    return ReadStatus::kBad;
  if (te && lowercase(*te) != "chunked") return ReadStatus::kUnsupported;
  size_t length = 0;
  if (cl) {
    // Fifteen digits keep the sum under 10^15. A longer number is too large by its length alone,
    // leading zeros included.
    if (cl->empty() || cl->size() > 15)
      return cl->size() > 15 ? ReadStatus::kTooLarge : ReadStatus::kBad;
    for (char c : *cl) {
      if (c < '0' || c > '9') return ReadStatus::kBad;
      length = length * 10 + static_cast<size_t>(c - '0');
    }
    if (length > limits.max_body_bytes) return ReadStatus::kTooLarge;
  }
  // Comes after the size check, so a client that announces too much is refused before it is told
  // to send the body.
  const std::string* expect = req->header("expect");
  if (expect && lowercase(*expect) == "100-continue" && (te || length > 0) &&
      !s.write_all("HTTP/1.1 100 Continue\r\n\r\n", deadline))
    return ReadStatus::kClosed;
  if (te) return read_chunked(s, limits.max_body_bytes, deadline, &req->body);
  if ((st = s.need(length, deadline)) != ReadStatus::kOk) return st;
  req->body = s.buf.substr(0, length);
  s.buf.erase(0, length);
  return ReadStatus::kOk;
}

bool wants_keep_alive(const HttpRequest& req) {
  const std::string* c = req.header("connection");
  const std::string conn = c ? lowercase(*c) : "";
  // HTTP/1.0 closes unless asked to stay; later versions stay unless "close" appears in the value,
  // as in "foo, close".
  if (req.version == "HTTP/1.0") return conn == "keep-alive";
  return conn.find("close") == std::string::npos;
}

int status_for(ReadStatus st) {
  // kTimeout and kClosed fall to 400 too, so a caller that treats them differently must test for
  // them first.
  switch (st) {
    case ReadStatus::kTooLarge: return 413;
    case ReadStatus::kHeadersTooLarge: return 431;
    case ReadStatus::kUnsupported: return 501;
    default: return 400;
  }
}

}  // namespace sbx
