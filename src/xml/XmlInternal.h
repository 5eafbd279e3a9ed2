// Private to src/xml: the libxml2 side of XmlSecurity.h, shared by the units
// that drive the parser. Never included from outside this folder (libxml2's
// headers are not on the public include path).
#pragma once
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/Result.h"
#include "xml/XmlSecurity.h"

namespace xml {

class CompiledSchema {
 public:
  explicit CompiledSchema(xmlSchemaPtr schema) : m_schema(schema) {}
  ~CompiledSchema() { xmlSchemaFree(m_schema); }
  CompiledSchema(const CompiledSchema&) = delete;
  CompiledSchema& operator=(const CompiledSchema&) = delete;
  xmlSchemaPtr Get() const { return m_schema; }

 private:
  xmlSchemaPtr m_schema;
};

}  // namespace xml

namespace xml::detail {

// Options of every parse: no network, nothing loaded or substituted, default
// limits. Deliberately without XML_PARSE_DTDLOAD, XML_PARSE_NOENT, XML_PARSE_HUGE.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// Watches one parse: the refusal hooks and the error callback report here,
// the first problem stands. Installed for the current thread while it lives.
class ParseGuard {
 public:
  explicit ParseGuard(xmlParserCtxtPtr ctxt);
  ~ParseGuard();
  ParseGuard(const ParseGuard&) = delete;
  ParseGuard& operator=(const ParseGuard&) = delete;

  // Records a problem unless one is recorded already.
  void Report(int line, int column, std::string message, bool fatal = true);
  // Records our own refusal at the parser's position and stops the parser.
  void Refuse(std::string message);
  bool Failed() const { return m_failed; }
  bool Refused() const { return m_refused; }
  const XmlProblem& Problem() const { return m_problem; }
  xmlParserCtxtPtr Context() const { return m_ctxt; }
  void SetContext(xmlParserCtxtPtr ctxt) { m_ctxt = ctxt; }
  // Called for every problem reported, the first and the later ones.
  std::function<void(const XmlProblem&, bool fatal)> onProblem;

  static ParseGuard* Current();

 private:
  xmlParserCtxtPtr m_ctxt;
  ParseGuard* m_previous;
  XmlProblem m_problem;
  bool m_failed = false;
  bool m_refused = false;
};

// Puts the refusal hooks (entity declarations, network DTDs) into a SAX
// handler, keeping its other callbacks.
void HardenSax(xmlSAXHandler* sax, bool buildsTree);

// Structured error callback that reports into ParseGuard::Current().
void ReportStructuredError(void* userData, xmlErrorPtr error);

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Parses bytes into a tree with the safe settings. `forcedEncoding` overrides
// the document's declaration (nullptr: detect as usual). `url` is only used in
// messages and as the base of relative references.
support::Result<DocPtr> ParseDocument(std::string_view bytes, const char* url,
                                      const char* forcedEncoding, XmlProblem* problem = nullptr);

// libxml2 text to a std::string without conversion (UTF-8).
inline std::string Utf8(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
inline const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

}  // namespace xml::detail
