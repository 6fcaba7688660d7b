// The root of the program's exception hierarchy: every failure the program,
// its platform stand-ins or a component call raises derives from Exception
// and carries its message.
#ifndef VANDREL_PLATFORM_EXCEPTION_H_
#define VANDREL_PLATFORM_EXCEPTION_H_

#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A number or date that does not convert.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A failure of the data platform (tables, statements, values).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A failing call into a component, or a component that cannot be created.
class EOleException : public Exception {
 public:
  EOleException(std::string message, int32_t status)
      : Exception(std::move(message)), status_(status) {}
  int32_t Status() const { return status_; }

 private:
  int32_t status_;
};

// A file that cannot be created, written or read.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform

#endif  // VANDREL_PLATFORM_EXCEPTION_H_
