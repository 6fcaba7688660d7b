#include "qorbix/mask.h"

#include <cctype>
#include <string_view>

namespace qorbix {
namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
         c == ':';
}

bool IsCredentialName(std::string_view qualified) {
  size_t colon = qualified.rfind(':');
  std::string_view local =
      colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
  std::string lower;
  for (char c : local) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "token" || lower == "sign" || lower == "in0";
}

// The next place of `what` at or after a position, for positions that only
// grow: an answer is searched once from each place found, so masking stays
// linear in the answer however many tags it opens and never closes.
class ForwardSearch {
 public:
  ForwardSearch(const std::string& text, std::string_view what) : text_(text), what_(what) {}

  size_t From(size_t at) {
    if (!searched_ || (found_ != std::string::npos && found_ < at)) {
      found_ = text_.find(what_, at);
      searched_ = true;
    }
    return found_;
  }

 private:
  const std::string& text_;
  std::string_view what_;
  bool searched_ = false;
  size_t found_ = std::string::npos;
};

// Masks elements written with the given markup: "<" ">" "</" for plain
// XML, "&lt;" "&gt;" "&lt;/" for a document escaped inside another.
std::string MaskForm(const std::string& xml, std::string_view open, std::string_view close,
                     std::string_view end_open) {
  ForwardSearch next_close(xml, close), next_end(xml, end_open);
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t tag = xml.find(open, at);
    if (tag == std::string::npos) break;
    size_t name_start = tag + open.size();
    size_t name_end = name_start;
    while (name_end < xml.size() && IsNameChar(xml[name_end])) ++name_end;
    bool candidate = name_end > name_start && IsCredentialName(std::string_view(xml).substr(
                                                  name_start, name_end - name_start));
    size_t tag_end = candidate ? next_close.From(name_end) : std::string::npos;
    candidate = candidate && tag_end != std::string::npos &&
                (name_end == tag_end || std::isspace(static_cast<unsigned char>(xml[name_end]))) &&
                xml[tag_end - 1] != '/';
    size_t content = candidate ? tag_end + close.size() : 0;
    size_t content_end = candidate ? next_end.From(content) : std::string::npos;
    if (content_end == std::string::npos) {
      out.append(xml, at, name_start - at);
      at = name_start;
      continue;
    }
    out.append(xml, at, content - at);
    out += kMasked;
    at = content_end;
  }
  out.append(xml, at, std::string::npos);
  return out;
}

}  // namespace

std::string MaskCredentials(const std::string& xml) {
  return MaskForm(MaskForm(xml, "<", ">", "</"), "&lt;", "&gt;", "&lt;/");
}

}  // namespace qorbix
