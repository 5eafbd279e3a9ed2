// A forward-only XML writer on libxml2's text writer. Names and text given to
// it are CP1252; the document is produced in the encoding the format asks for.
// Text and attribute values are always escaped; element and attribute names
// must be valid XML names, so nothing given to the writer can change the
// document's structure. Characters XML 1.0 cannot carry (C0 controls other
// than tab, line feed and carriage return) are written as '?'.
//
// Every step returns false once any step has failed (the first error stays
// in GetError()), so a caller may check only the last result.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xml {

enum class Encoding { Utf8, Iso8859_15, Windows1252 };

// Attributes in the order they are to be written: (name, CP1252 value).
using Attributes = std::vector<std::pair<std::string, std::string>>;

class Writer {
 public:
  Writer();
  virtual ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Starts a new document (drops anything written before) with the XML
  // declaration for `encoding`. `indent` puts each element on its own line.
  bool StartDocument(Encoding encoding = Encoding::Utf8, bool indent = true);
  // <!DOCTYPE root SYSTEM "systemId">: only between StartDocument and the
  // root element; the system identifier must not hold both quote kinds.
  bool DocType(const std::string& root, const std::string& systemId);
  // Prefix put before the names of following elements that carry none
  // ("bas" -> "bas:Name"); empty switches it off.
  void UseNameSpace(const std::string& prefix);
  // Opens an element; AddAttribute adds to the element just opened.
  bool StartElement(const std::string& name, const Attributes& attributes = {});
  bool AddAttribute(const std::string& name, const std::string& value);
  // Character data inside the open element.
  bool Text(const std::string& text);
  // <name attrs>text</name>
  bool CharElement(const std::string& name, const std::string& text, const Attributes& attributes = {});
  // <name attrs/>
  bool SimpleElement(const std::string& name, const Attributes& attributes = {});
  // Closes the innermost open element.
  bool EndElement();
  // Closes every open element and finishes the document.
  bool EndDocument();

  // The finished document (EndDocument is called when still open):
  // Write stores it at a Windows or native path (atomically), Bytes are the
  // encoded bytes as a file holds them, ToString the same text in CP1252.
  bool Write(const std::string& path);
  const std::string& Bytes();
  std::string ToString();

  bool Ok() const { return m_error.empty(); }
  const std::string& GetError() const { return m_error; }  // CP1252
  Encoding GetEncoding() const { return m_encoding; }

 private:
  struct Impl;
  bool Fail(const std::string& message);
  bool Check(int rc, const char* what);
  std::string ElementName(const std::string& name) const;
  bool WriteAttributes(const Attributes& attributes);

  std::unique_ptr<Impl> m_impl;
  std::string m_prefix;
  std::string m_error;
  std::string m_bytes;
  Encoding m_encoding = Encoding::Utf8;
  bool m_finished = false;
  bool m_rootStarted = false;
  bool m_indent = true;
  int m_depth = 0;
};

}  // namespace xml
