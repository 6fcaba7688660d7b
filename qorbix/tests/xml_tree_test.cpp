/*
 * Pins down what the XML reader accepts: text is gathered, decoded and trimmed, paths match names
 * without their prefix, and input that is malformed, too deep or has a DOCTYPE gives null.
 */
#include "qorbix/xml_tree.h"

#include <gtest/gtest.h>

#include "qorbix/soap_envelope.h"

namespace qorbix {
namespace {

TEST(XmlTree, ReadsTextAttributesAndPrefixedNames) {
  std::unique_ptr<XmlElement> doc = ParseXml(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
      "<s:a xmlns:s=\"urn:x\" v=\"1\"><b>  x &amp; y&#233;<![CDATA[<z>]]> </b>"
      "<c/><b>second</b></s:a>");
  const XmlElement* root = RootOf(doc.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "s:a");
  EXPECT_EQ(root->Attribute("v"), "1");
  EXPECT_EQ(root->Attribute("w"), "");
  // Read as UTF-8 whatever the declaration says, as AFIP sends it.
  EXPECT_EQ(Text(root, "b"), "x & y\xc3\xa9<z>");
  // doc is a holder above the root, so this path starts with a, which matches s:a.
  EXPECT_EQ(Text(doc.get(), "a/c"), "");
  EXPECT_EQ(Path(doc.get(), "a/d"), nullptr);
  EXPECT_EQ(root->children.size(), 3u);
}

TEST(XmlTree, RefusesWhatNoAnswerHolds) {
  // Well formed, so only its depth of 300 can be the reason it is refused.
  std::string nested;
  for (int i = 0; i < 300; ++i) nested += "<a>";
  for (int i = 0; i < 300; ++i) nested += "</a>";
  for (const std::string& bad : {std::string(""), std::string("<a><b></a>"),
                                 std::string("<a/><b/>"), std::string("<a>&unknown;</a>"),
                                 std::string("<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">]><a>&x;</a>"),
                                 std::string("<!DOCTYPE a><a/>"), nested})
    EXPECT_EQ(ParseXml(bad), nullptr) << bad.substr(0, 80);
}

}  // namespace
}  // namespace qorbix
