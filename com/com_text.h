// Texts across a component interface. The program keeps its texts as UTF-8
// std::string; where the interface takes COM strings (BSTR), ComText makes
// the argument and ComTextResult takes the result back, freeing both. Where
// the interface takes std::string, both pass the text through as it is, so
// the callers read the same in every build.
#ifndef VANDREL_COM_COM_TEXT_H_
#define VANDREL_COM_COM_TEXT_H_

#include <cstddef>
#include <new>
#include <string>

#include "com/unknown.h"
#include "com/layer.h"

namespace com {

#ifdef _WIN32

// UTF-8 to a newly allocated BSTR (never null; std::bad_alloc when out of
// memory), and back.
BSTR Utf8ToBstr(const std::string& text);
std::string BstrToUtf8(BSTR text);
std::string WideToUtf8(const wchar_t* text, size_t length);

// An [in] BSTR argument, freed when the call's full expression ends.
class ComText {
 public:
  explicit ComText(const std::string& text) : bstr_(Utf8ToBstr(text)) {}
  ComText(const ComText&) = delete;
  ComText& operator=(const ComText&) = delete;
  ~ComText() { SysFreeString(bstr_); }
  operator BSTR() const { return bstr_; }

 private:
  BSTR bstr_;
};

// An [out] BSTR: the callee allocates it, this frees it.
class ComTextResult {
 public:
  ComTextResult() = default;
  ComTextResult(const ComTextResult&) = delete;
  ComTextResult& operator=(const ComTextResult&) = delete;
  ~ComTextResult() { SysFreeString(bstr_); }
  BSTR* Out() {
    SysFreeString(bstr_);
    bstr_ = nullptr;
    return &bstr_;
  }
  std::string Value() const { return BstrToUtf8(bstr_); }

 private:
  BSTR bstr_ = nullptr;
};

#else

class ComText {
 public:
  explicit ComText(const std::string& text) : text_(text) {}
  operator const std::string&() const { return text_; }

 private:
  const std::string& text_;
};

class ComTextResult {
 public:
  std::string* Out() { return &text_; }
  std::string Value() const { return text_; }

 private:
  std::string text_;
};

#endif  // _WIN32

}  // namespace com

#endif  // VANDREL_COM_COM_TEXT_H_
