// Cuts bytes read in chunks into lines at LF, a CR before it dropped, for
// the readers of line files on both systems.
#ifndef VANDREL_PLATFORM_LINE_SPLITTER_H_
#define VANDREL_PLATFORM_LINE_SPLITTER_H_

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(const std::string&)>& line) : line_(line) {}

  void Feed(const char* bytes, size_t size) {
    pending_.append(bytes, size);
    size_t start = 0;
    for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      size_t stop = end > start && pending_[end - 1] == '\r' ? end - 1 : end;
      line_(pending_.substr(start, stop - start));
    }
    pending_.erase(0, start);
  }
  // The last line, when it lacks its LF (a CR before the missing LF is
  // dropped too).
  void Finish() {
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    if (!pending_.empty()) line_(pending_);
    pending_.clear();
  }

 private:
  const std::function<void(const std::string&)>& line_;
  std::string pending_;
};

}  // namespace platform

#endif  // VANDREL_PLATFORM_LINE_SPLITTER_H_
