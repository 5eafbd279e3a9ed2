/*
 * Writes a new document into memory through libxml2's text writer and hands it out as encoded
 * bytes, CP1252 text or an atomically written file. The caller starts a document, may add a
 * DOCTYPE before the root, opens and closes elements with attributes and text, then ends the
 * document; Bytes, ToString and Write end it themselves when needed. Caller strings are CP1252 and
 * are converted to UTF-8 for the writer, which encodes the output in the chosen encoding. The
 * first error is kept in m_error, and every later call checks Ok() first.
 */
#include "xml/XmlWriter.h"

#include <libxml/xmlwriter.h>

#include "compat/PathMap.h"
#include "support/CodePage.h"
#include "xml/XmlInternal.h"

namespace xml {
namespace {

// Utf8, and any value outside the switch, fall through to "UTF-8".
const char* EncodingName(Encoding e) {
  switch (e) {
    case Encoding::Iso8859_15: return "ISO-8859-15";
    case Encoding::Windows1252: return "windows-1252";
    case Encoding::Utf8: break;
  }
  return "UTF-8";
}

// CP1252 -> UTF-8 with the characters XML 1.0 forbids replaced.
std::string XmlText(const std::string& ansi) {
  std::string clean = ansi;
  for (char& c : clean) {
    auto u = static_cast<unsigned char>(c);
    // For example, "a\x01b" is written as "a?b". The replacement happens before the UTF-8
    // conversion.
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
  }
  return support::AnsiToUtf8(clean);
}

// ISO-8859-15 differs from CP1252 in eight places.
std::string Latin9ToAnsi(std::string s) {
  // Each listed byte is replaced by its CP1252 counterpart; all other bytes pass through
  // unchanged.
  for (char& c : s) {
    switch (static_cast<unsigned char>(c)) {
      case 0xA4: c = '\x80'; break;
      case 0xA6: c = '\x8A'; break;
      case 0xA8: c = '\x9A'; break;
      case 0xB4: c = '\x8E'; break;
      case 0xB8: c = '\x9E'; break;
      case 0xBC: c = '\x8C'; break;
      case 0xBD: c = '\x9C'; break;
      case 0xBE: c = '\x9F'; break;
      default: break;
    }
  }
  return s;
}

}  // namespace

// Owns the memory buffer and the writer that fills it. Reset frees the writer before the buffer it
// writes into, and nulls both so it can run twice.
struct Writer::Impl {
  xmlBufferPtr buffer = nullptr;
  xmlTextWriterPtr writer = nullptr;
  ~Impl() { Reset(); }
  void Reset() {
    if (writer) xmlFreeTextWriter(writer);
    if (buffer) xmlBufferFree(buffer);
    writer = nullptr;
    buffer = nullptr;
  }
};

Writer::Writer() : m_impl(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

bool Writer::Fail(const std::string& message) {
  // Only the first message is kept, and false is returned so callers can write return Fail(...).
  if (m_error.empty()) m_error = message;
  return false;
}

bool Writer::Check(int rc, const char* what) {
  // Writer calls return a negative value on failure.
  if (rc < 0) return Fail(std::string("XML schreiben fehlgeschlagen: ") + what);
  return true;
}

bool Writer::StartDocument(Encoding encoding, bool indent) {
  EnsureInitialised();
  // Restarting frees any unfinished writer and clears all state, so one Writer can produce several
  // documents in turn.
  m_impl->Reset();
  m_error.clear();
  m_bytes.clear();
  m_prefix.clear();
  m_finished = false;
  m_depth = 0;
  m_rootStarted = false;
  m_encoding = encoding;
  m_impl->buffer = xmlBufferCreate();
  if (m_impl->buffer) m_impl->writer = xmlNewTextWriterMemory(m_impl->buffer, 0);
  // A failed buffer allocation leaves writer null and is reported the same way.
  if (!m_impl->writer) return Fail("XML-Writer nicht verf\xFC" "gbar");
  m_indent = indent;
  if (indent) {
    xmlTextWriterSetIndent(m_impl->writer, 1);
    xmlTextWriterSetIndentString(m_impl->writer, BAD_CAST "  ");
  }
  return Check(xmlTextWriterStartDocument(m_impl->writer, "1.0", EncodingName(encoding), nullptr),
               "Dokumentbeginn");
}

bool Writer::DocType(const std::string& root, const std::string& systemId) {
  if (!Ok()) return false;
  // Refused once the root is open or the document has ended, because the DTD must come before the
  // root.
  if (!m_impl->writer || m_finished || m_rootStarted) return Fail("DOCTYPE nur vor dem Wurzelelement");
  if (xmlValidateName(detail::X(support::AnsiToUtf8(root)), 0) != 0) return Fail("Ung\xFCltiger Elementname: " + root);
  // The identifier is written between one kind of quote, so one that contains both ' and " cannot
  // be written.
  if (systemId.find('"') != std::string::npos && systemId.find('\'') != std::string::npos)
    return Fail("Ung\xFCltiger Systembezeichner: " + systemId);
  // Indenting would put the system identifier on a line of its own.
  xmlTextWriterSetIndent(m_impl->writer, 0);
  const int rc = xmlTextWriterWriteDTD(m_impl->writer, detail::X(support::AnsiToUtf8(root)), nullptr,
                                       detail::X(XmlText(systemId)), nullptr);
  // Restores the document's own indent setting after the DTD.
  xmlTextWriterSetIndent(m_impl->writer, m_indent ? 1 : 0);
  return Check(rc, "DOCTYPE");
}

void Writer::UseNameSpace(const std::string& prefix) { m_prefix = prefix; }

std::string Writer::ElementName(const std::string& name) const {
  // With prefix "p", "item" becomes "p:item", while "q:item" keeps its own prefix.
  if (m_prefix.empty() || name.find(':') != std::string::npos) return name;
  return m_prefix + ":" + name;
}

bool Writer::WriteAttributes(const Attributes& attributes) {
  for (const auto& [name, value] : attributes) {
    if (!AddAttribute(name, value)) return false;
  }
  return true;
}

bool Writer::StartElement(const std::string& name, const Attributes& attributes) {
  if (!Ok()) return false;
  if (!m_impl->writer || m_finished) return Fail("XML-Dokument ist nicht begonnen");
  std::string qname = ElementName(name);
  // Checked as a qualified name in UTF-8, so "a:b" passes while "1a" fails before anything is
  // written.
  if (xmlValidateQName(detail::X(support::AnsiToUtf8(qname)), 0) != 0) {
    return Fail("Ung\xFCltiger Elementname: " + qname);
  }
  if (!Check(xmlTextWriterStartElement(m_impl->writer, detail::X(support::AnsiToUtf8(qname))),
             "Element")) {
    return false;
  }
  // m_depth counts open elements; Text, AddAttribute and EndElement need it above 0.
  ++m_depth;
  m_rootStarted = true;
  return WriteAttributes(attributes);
}

bool Writer::AddAttribute(const std::string& name, const std::string& value) {
  if (!Ok()) return false;
  // Only an open element is checked here. An attribute after text or a child fails inside the
  // writer and is reported through Check.
  if (!m_impl->writer || m_depth == 0) return Fail("Attribut ohne Element: " + name);
  if (xmlValidateQName(detail::X(support::AnsiToUtf8(name)), 0) != 0) {
    return Fail("Ung\xFCltiger Attributname: " + name);
  }
  return Check(xmlTextWriterWriteAttribute(m_impl->writer, detail::X(support::AnsiToUtf8(name)),
                                           detail::X(XmlText(value))),
               "Attribut");
}

bool Writer::Text(const std::string& text) {
  if (!Ok()) return false;
  if (!m_impl->writer || m_depth == 0) return Fail("Text ohne Element");
  // Empty text writes nothing and succeeds.
  if (text.empty()) return true;
  return Check(xmlTextWriterWriteString(m_impl->writer, detail::X(XmlText(text))), "Text");
}

bool Writer::CharElement(const std::string& name, const std::string& text, const Attributes& attributes) {
  // StartElement raised m_depth, and it is lowered here after the full end tag.
  if (!StartElement(name, attributes) || !Text(text)) return false;
  // A full end tag even for empty text: <a></a>, as the formats show it.
  if (!Check(xmlTextWriterFullEndElement(m_impl->writer), "Elementende")) return false;
  --m_depth;
  return true;
}

bool Writer::SimpleElement(const std::string& name, const Attributes& attributes) {
  // With nothing written inside, EndElement gives the short form <a/>, unlike CharElement.
  return StartElement(name, attributes) && EndElement();
}

bool Writer::EndElement() {
  if (!Ok()) return false;
  if (!m_impl->writer || m_depth == 0) return Fail("Kein offenes Element");
  if (!Check(xmlTextWriterEndElement(m_impl->writer), "Elementende")) return false;
  --m_depth;
  return true;
}

bool Writer::EndDocument() {
  if (!Ok()) return false;
  // Ending twice is harmless: the second call returns true.
  if (m_finished) return true;
  if (!m_impl->writer) return Fail("XML-Dokument ist nicht begonnen");
  if (!Check(xmlTextWriterEndDocument(m_impl->writer), "Dokumentende")) return false;
  xmlFreeTextWriter(m_impl->writer);  // flushes the encoder into the buffer
  m_impl->writer = nullptr;
  // The bytes are copied out before Reset frees the buffer.
  m_bytes.assign(reinterpret_cast<const char*>(xmlBufferContent(m_impl->buffer)),
                 static_cast<std::size_t>(xmlBufferLength(m_impl->buffer)));
  m_impl->Reset();
  m_finished = true;
  // Element calls fail after this until StartDocument runs again.
  m_depth = 0;
  return true;
}

const std::string& Writer::Bytes() {
  // Ends the document on demand. If that fails, the bytes stay empty and the reason is in m_error.
  if (!m_finished) (void)EndDocument();
  return m_bytes;
}

std::string Writer::ToString() {
  const std::string& bytes = Bytes();
  switch (m_encoding) {
    // Converts back from the output encoding, so the caller gets CP1252; Windows1252 output
    // already is.
    case Encoding::Utf8: return support::Utf8ToAnsi(bytes);
    case Encoding::Iso8859_15: return Latin9ToAnsi(bytes);
    case Encoding::Windows1252: break;
  }
  return bytes;
}

bool Writer::Write(const std::string& path) {
  // The document is ended before the path is checked, so an empty path still finishes it.
  if (!m_finished && !EndDocument()) return false;
  if (path.empty()) return Fail("Kein Dateiname");
  // The path is mapped first. On failure, only the path is reported and the status detail is
  // dropped.
  auto st = WriteFileAtomic(compat::MapPath(path), m_bytes);
  if (!st) return Fail("Datei nicht geschrieben: " + path);
  return true;
}

}  // namespace xml
