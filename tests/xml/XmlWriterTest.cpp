/*
 * Checks that CKtXMLWriter produces documents CKtSimpleXMLReader reads back unchanged in each of
 * its three encodings, and that misuse is refused. Text and attributes holding markup, quotes,
 * CDATA end sequences, line breaks and padding spaces must come back byte for byte. Control
 * characters must not break the output, and the declared encoding must match the bytes written.
 * UseNameSpace gives unprefixed elements a default prefix. Once any call fails, every later call
 * fails, and Write fails without creating a file.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/xml/CKtSimpleXMLReader.h"
#include "host/xml/CKtXMLWriter.h"
#include "support/CodePage.h"
#include "testkit/TestRoot.h"

using support::literals::operator""_ansi;

namespace {

class XmlWriter : public testkit::TestRoot {};

// Written raw, pieces of this string would end an attribute, open or close an element, or end a
// CDATA section.
const std::string kNasty = "<a href=\"x\">&amp; ' \" ]]> </r><r>"_ansi;
const std::string kGerman = "Größe € Müller „Zitat“"_ansi;

TEST_F(XmlWriter, RoundTripsTextAndAttributesInEveryEncoding) {
  for (auto enc : {xml::Encoding::Utf8, xml::Encoding::Iso8859_15, xml::Encoding::Windows1252}) {
    SCOPED_TRACE(static_cast<int>(enc));
    CKtXMLWriter w;
    ASSERT_TRUE(w.StartDocument(enc));
    // " 4.5 " keeps its spaces to show that attribute values are not trimmed on the way out or
    // back in.
    ASSERT_TRUE(w.StartElement("Laborabrechnung", {{"Version", " 4.5 "}, {"Attr", kNasty}}));
    ASSERT_TRUE(w.CharElement("Name", kGerman));
    ASSERT_TRUE(w.CharElement("Inject", kNasty));
    // The CR LF must survive XML end-of-line handling, which turns a literal CR LF into LF when
    // the document is read.
    ASSERT_TRUE(w.CharElement("Zeilen", "a\r\nb\tc"));
    ASSERT_TRUE(w.SimpleElement("Leer", {{"x", "1"}}));
    ASSERT_TRUE(w.EndDocument());
    ASSERT_TRUE(w.Write("C:\\Mox\\Temp\\out.xml"));

    CKtSimpleXMLReader r;
    ASSERT_TRUE(r.ReadFile("C:\\Mox\\Temp\\out.xml")) << r.GetError();
    const CKtXMLElement* root = r.GetRoot();
    // The root's children are Name, Inject, Zeilen and Leer; a fifth child would mean kNasty
    // opened an element of its own.
    ASSERT_EQ(root->GetChildren().size(), 4u);  // nothing injected
    EXPECT_EQ(root->GetAttribute("Attr"), kNasty);
    EXPECT_EQ(root->GetAttribute("Version"), " 4.5 ");
    EXPECT_EQ(r.FindElement("Laborabrechnung/Name")->GetText(), kGerman);
    EXPECT_EQ(r.FindElement("Laborabrechnung/Inject")->GetText(), kNasty);
    EXPECT_EQ(r.FindElement("Laborabrechnung/Zeilen")->GetText(), "a\r\nb\tc");
    EXPECT_EQ(r.FindElement("Laborabrechnung/Leer")->GetAttribute("x"), "1");
    // ToString is the same document as CP1252 text.
    CKtSimpleXMLReader again;
    ASSERT_TRUE(again.ReadString(w.ToString())) << again.GetError();
    EXPECT_EQ(again.FindElement("Laborabrechnung/Name")->GetText(), kGerman);
  }
}

TEST_F(XmlWriter, DeclaresTheChosenEncodingAndEncodesBytes) {
  CKtXMLWriter w;
  ASSERT_TRUE(w.StartDocument(xml::Encoding::Iso8859_15));
  ASSERT_TRUE(w.CharElement("a", "\x80\xE4"));  // euro, a umlaut
  const std::string& bytes = w.Bytes();
  EXPECT_NE(bytes.find("encoding=\"ISO-8859-15\""), std::string::npos);
  // The bytes written differ from the input bytes, so the writer converts into the declared
  // encoding rather than copying its input.
  EXPECT_NE(bytes.find("<a>\xA4\xE4</a>"), std::string::npos) << bytes;

  // StartDocument is called again on the same writer, now with UTF-8, where the single input byte
  // must come out as three bytes.
  ASSERT_TRUE(w.StartDocument(xml::Encoding::Utf8));
  ASSERT_TRUE(w.CharElement("a", "\x80"));
  EXPECT_NE(w.Bytes().find("<a>\xE2\x82\xAC</a>"), std::string::npos);
}

TEST_F(XmlWriter, NamespacePrefixAppliesToUnprefixedElements) {
  CKtXMLWriter w;
  ASSERT_TRUE(w.StartDocument());
  ASSERT_TRUE(w.StartElement("Nutzdaten", {{"xmlns:bas", "urn:b"}, {"xmlns:ant", "urn:a"}}));
  ASSERT_TRUE(w.StartElement("ant:Versicherter"));
  // Later unprefixed names get this prefix, so Name is written as bas:Name, while an explicit
  // prefix such as ant: is left alone; an empty string switches the prefix off.
  w.UseNameSpace("bas");
  ASSERT_TRUE(w.CharElement("Name", "X"));
  w.UseNameSpace("");
  // Empty text still gives a start and end tag pair, not a self-closing element.
  ASSERT_TRUE(w.CharElement("Frei", ""));
  // No EndDocument call comes before ToString here, yet the check below expects the root end tag
  // in its result.
  std::string s = w.ToString();
  EXPECT_NE(s.find("<ant:Versicherter>"), std::string::npos) << s;
  EXPECT_NE(s.find("<bas:Name>X</bas:Name>"), std::string::npos) << s;
  EXPECT_NE(s.find("<Frei></Frei>"), std::string::npos) << s;
  EXPECT_NE(s.find("</Nutzdaten>"), std::string::npos) << s;  // EndDocument closes
}

TEST_F(XmlWriter, BadNamesAndMisuseFailAndStick) {
  // A DOCTYPE must come before the root element. A system identifier is quoted with either double
  // or single quotes and may not contain the quote used, so one holding both kinds cannot be
  // written at all.
  struct Case {
    const char* label;
    std::function<bool(CKtXMLWriter&)> step;
  } cases[] = {
      {"element name with markup", [](CKtXMLWriter& w) { return w.StartElement("a><b"); }},
      {"attribute name with blank", [](CKtXMLWriter& w) { return w.StartElement("a", {{"x y", "1"}}); }},
      {"end without element", [](CKtXMLWriter& w) { return w.EndElement(); }},
      {"text outside element", [](CKtXMLWriter& w) { return w.Text("x"); }},
      {"doctype after the root", [](CKtXMLWriter& w) { return w.SimpleElement("r") && w.DocType("r", "r.dtd"); }},
      {"doctype with markup in the name", [](CKtXMLWriter& w) { return w.DocType("r [", "r.dtd"); }},
      {"doctype id with both quotes", [](CKtXMLWriter& w) { return w.DocType("r", "a'\"b"); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    CKtXMLWriter w;
    ASSERT_TRUE(w.StartDocument());
    EXPECT_FALSE(c.step(w));
    EXPECT_FALSE(w.GetError().empty());
    EXPECT_FALSE(w.StartElement("ok"));  // the first failure sticks
    // After a failure Write is refused too, and the next check shows that no partial file is left
    // on disk.
    EXPECT_FALSE(w.Write("C:\\Mox\\Temp\\never.xml"));
    EXPECT_FALSE(std::filesystem::exists(Native("C:\\Mox\\Temp\\never.xml")));
  }
}

TEST_F(XmlWriter, DocTypeNamesRootAndSystemIdentifier) {
  CKtXMLWriter w;
  ASSERT_TRUE(w.StartDocument());
  // A space in the system identifier is allowed and is kept inside double quotes.
  ASSERT_TRUE(w.DocType("DataSet", "a b.dtd"));
  ASSERT_TRUE(w.CharElement("DataSet", "x"));
  EXPECT_NE(w.ToString().find("<!DOCTYPE DataSet SYSTEM \"a b.dtd\">"), std::string::npos) << w.ToString();
}

TEST_F(XmlWriter, ControlCharactersCannotBreakTheDocument) {
  CKtXMLWriter w;
  ASSERT_TRUE(w.StartDocument());
  // XML 1.0 forbids most characters below 0x20, even as character references, so the writer
  // replaces each of the two control bytes with one '?', giving "x?y?z".
  ASSERT_TRUE(w.CharElement("a", std::string("x\x01y\x1Fz", 5)));
  CKtSimpleXMLReader r;
  ASSERT_TRUE(r.ReadBytes(w.Bytes())) << r.GetError();
  EXPECT_EQ(r.GetRoot()->GetText(), "x?y?z");
}

}  // namespace
