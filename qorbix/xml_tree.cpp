#include "qorbix/xml_tree.h"

#include <climits>

#include <expat.h>

namespace qorbix {
namespace {

// AFIP's answers nest a dozen levels. A tree kept this shallow also keeps
// its (recursive) destruction far from the stack's end whatever a server
// sends.
constexpr size_t kMaxDepth = 256;

struct Builder {
  XML_Parser parser;
  XmlElement document;
  std::vector<XmlElement*> open;  // the chain from the document down
  bool refused = false;

  void Refuse() {
    refused = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  Builder* b = static_cast<Builder*>(user);
  if (b->open.size() > kMaxDepth) return b->Refuse();
  // Appending to the innermost open element leaves its ancestors where
  // they are: only closed siblings move.
  XmlElement& parent = *b->open.back();
  parent.children.emplace_back();
  XmlElement& e = parent.children.back();
  e.name = name;
  for (const XML_Char** a = attributes; *a != nullptr; a += 2)
    e.attributes.emplace_back(a[0], a[1]);
  b->open.push_back(&e);
}

void OnEnd(void* user, const XML_Char*) { static_cast<Builder*>(user)->open.pop_back(); }

void OnText(void* user, const XML_Char* text, int length) {
  static_cast<Builder*>(user)->open.back()->text.append(text, length);
}

// SOAP forbids a document type declaration in a message. Refusing it
// before its internal subset is read keeps out entities of the document's
// own, how a few bytes expand into gigabytes, whatever expat release reads
// them (the Windows build's predates expat's own amplification limits).
void OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Builder*>(user)->Refuse();
}

}  // namespace

std::string XmlElement::Attribute(std::string_view attribute) const {
  for (const auto& a : attributes)
    if (a.first == attribute) return a.second;
  return "";
}

std::unique_ptr<XmlElement> ParseXml(std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  auto b = std::make_unique<Builder>();
  // UTF-8 whatever the declaration says: what AFIP sends and what was
  // read before.
  b->parser = XML_ParserCreate("UTF-8");
  if (b->parser == nullptr) return nullptr;
  b->open.push_back(&b->document);
  XML_SetUserData(b->parser, b.get());
  XML_SetElementHandler(b->parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(b->parser, OnText);
  XML_SetStartDoctypeDeclHandler(b->parser, OnDoctype);
  const bool parsed =
      XML_Parse(b->parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(b->parser);
  if (!parsed || b->refused) return nullptr;
  return std::make_unique<XmlElement>(std::move(b->document));
}

const XmlElement* RootOf(const XmlElement* document) {
  if (document == nullptr || document->children.empty()) return nullptr;
  return &document->children.front();
}

}  // namespace qorbix
