// The host's XML writer. Element names, attribute values and text are CP1252;
// the document encoding is chosen in StartDocument (UTF-8 unless a format
// asks for ISO-8859-15 or windows-1252). See xml/XmlWriter.h for the rules.
//
//   CKtXMLWriter w;
//   w.StartDocument();
//   w.StartElement("Nutzdaten", {{"xmlns:bas", uri}, {"logische_version", "1.6.0"}});
//   w.UseNameSpace("bas");              // following names become "bas:..."
//   w.CharElement("Name", name);
//   w.EndDocument();                    // closes what is still open
//   w.Write("C:\\Mox\\Temp\\x.xml");
#pragma once
#include "xml/XmlWriter.h"

class CKtXMLWriter : public xml::Writer {
 public:
  using xml::Writer::Writer;
};
