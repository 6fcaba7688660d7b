/*
 * Checks that the contents of the credential elements are replaced by three asterisks, in plain
 * and in escaped XML, while tags, attributes and other elements come through unchanged.
 */
#include "qorbix/mask.h"

#include <gtest/gtest.h>

namespace qorbix {
namespace {

TEST(Mask, HidesTicketAndSignedRequestWhereverTheyAppear) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<Auth><Token>PD94bWw=</Token><Sign>c2ln+/=</Sign><Cuit>20111111112</Cuit></Auth>",
       "<Auth><Token>***</Token><Sign>***</Sign><Cuit>20111111112</Cuit></Auth>"},
      {"<ar:Token xmlns:ar=\"x\">abc\ndef</ar:Token>", "<ar:Token xmlns:ar=\"x\">***</ar:Token>"},
      {"<wsaa:in0>MIAGCSqG</wsaa:in0>", "<wsaa:in0>***</wsaa:in0>"},
      // The ticket inside loginCmsReturn arrives escaped.
      {"<loginCmsReturn>&lt;credentials&gt;&lt;token&gt;T0k=&lt;/token&gt;"
       "&lt;sign&gt;S1g=&lt;/sign&gt;&lt;/credentials&gt;</loginCmsReturn>",
       "<loginCmsReturn>&lt;credentials&gt;&lt;token&gt;***&lt;/token&gt;"
       "&lt;sign&gt;***&lt;/sign&gt;&lt;/credentials&gt;</loginCmsReturn>"},
      // Look-alike names and empty elements stay as they are.
      {"<Signature>x</Signature><Tokens>y</Tokens><Token/>",
       "<Signature>x</Signature><Tokens>y</Tokens><Token/>"},
      {"<Token>unterminated", "<Token>unterminated"},
      // An element runs to the first end tag after it, whichever it is.
      {"<Token>x<Sign>y</Sign><in0>z", "<Token>***</Sign><in0>z"},
      {"<in0 a='1'>c</in0><Token", "<in0 a='1'>***</in0><Token"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskCredentials(c.in), c.out);
}

TEST(Mask, ManyTagsLeftOpenBeforeTheEnd) {
  std::string open_tags, unclosed;
  for (int i = 0; i < 20000; ++i) {
    open_tags += "&lt;token&gt;";
    unclosed += "<sign><";
  }
  // The first open tag takes everything up to the only end tag, the other 19999 open tags
  // included, so one mask is left.
  EXPECT_EQ(MaskCredentials(open_tags + "&lt;/token&gt;"), "&lt;token&gt;***&lt;/token&gt;");
  // The text has no end tag, so nothing changes. Searching to the end again from each of the 20000
  // open tags would take time that grows with the square of their number.
  EXPECT_EQ(MaskCredentials(unclosed), unclosed);
}

}  // namespace
}  // namespace qorbix
