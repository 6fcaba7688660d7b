// Fuzz target for the sandbox's reading of HTTP requests: any bytes from a
// client, arriving in pieces of any size, must give requests or a refusal,
// never a crash, and a request read within the limits holds no more than
// they allow.
//
// Input: one byte that picks the limits and how the bytes arrive, then the
// bytes the client sends.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sandbox/http_reader.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The client's bytes, handed over `piece` at a time; then the peer is gone.
class ScriptedPeer : public sbx::ByteStream {
 public:
  ScriptedPeer(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}

  sbx::ReadStatus fill(sbx::Clock::time_point) override {
    if (at_ == bytes_.size()) return sbx::ReadStatus::kClosed;
    const size_t n = std::min(piece_, bytes_.size() - at_);
    buf.append(bytes_, at_, n);
    at_ += n;
    return sbx::ReadStatus::kOk;
  }
  bool write_all(const std::string&, sbx::Clock::time_point) override { return true; }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

bool Lowercase(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  sbx::ConnectionLimits limits;
  if (mode & 1) {  // small limits, so that inputs reach them
    limits.max_header_bytes = 64;
    limits.max_body_bytes = 32;
  }
  const size_t pieces[] = {1, 2, 3, 7, 64, 1000, 16384, SIZE_MAX};
  ScriptedPeer peer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1),
                    pieces[(mode >> 1) % 8]);
  // As a connection does: requests one after the other until one fails.
  for (;;) {
    sbx::HttpRequest req;
    const sbx::ReadStatus st = sbx::read_request(peer, limits, &req);
    if (st != sbx::ReadStatus::kOk) {
      const int status = sbx::status_for(st);
      Check(status >= 400 && status <= 501);
      break;
    }
    Check(!req.method.empty() && !req.target.empty());
    Check(req.body.size() <= limits.max_body_bytes);
    for (const auto& h : req.headers) Check(Lowercase(h.first));
    sbx::wants_keep_alive(req);
  }
  return 0;
}
