// The host's SAX handler bases and the streaming reader that drives them, in
// the shape of the platform's SAX2 interfaces: callbacks return HRESULT, a
// failing code stops the parse. Texts are CP1252. Malformed input and schema
// violations both arrive at fatalError (as the platform's reader reports
// them); returning S_OK there for a validation error goes on to the next one.
#pragma once
#include <string>
#include <vector>

#include "compat/HResult.h"
#include "xml/SaxParser.h"
#include "xml/XmlSchema.h"

// The attributes of one start tag.
class SAXAttributes {
 public:
  explicit SAXAttributes(const std::vector<xml::SaxAttribute>& items) : m_items(items) {}
  int getLength() const { return static_cast<int>(m_items.size()); }
  const xml::SaxAttribute& item(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
  // Value of the attribute with that namespace URI and local name.
  bool getValueFromName(const std::string& uri, const std::string& localName, std::string& value) const;
  bool getValueFromQName(const std::string& qName, std::string& value) const;

 private:
  const std::vector<xml::SaxAttribute>& m_items;
};

class SAXContentHandlerImpl {
 public:
  virtual ~SAXContentHandlerImpl() = default;
  virtual HRESULT startDocument() { return S_OK; }
  virtual HRESULT endDocument() { return S_OK; }
  virtual HRESULT startElement(const std::string& namespaceUri, const std::string& localName,
                               const std::string& qName, const SAXAttributes& attributes) {
    return S_OK;
  }
  virtual HRESULT endElement(const std::string& namespaceUri, const std::string& localName,
                             const std::string& qName) {
    return S_OK;
  }
  virtual HRESULT characters(const std::string& chars) { return S_OK; }

 protected:
  // The attribute `name` in no namespace, trimmed of surrounding blanks,
  // tabs and line breaks. False (value emptied) when it is missing.
  static bool GetTrimmedValueFromName(const SAXAttributes& attributes, const std::string& name,
                                      std::string& value);
};

// Position of a problem; 0 when unknown.
struct SAXLocator {
  int line = 0;
  int column = 0;
};

class SAXErrorHandlerImpl {
 public:
  virtual ~SAXErrorHandlerImpl() = default;
  // The base versions keep the first problem; fatalError returns `code`
  // (stop), the others S_OK.
  virtual HRESULT error(const SAXLocator& locator, const std::string& message, HRESULT code);
  virtual HRESULT fatalError(const SAXLocator& locator, const std::string& message, HRESULT code);
  virtual HRESULT ignorableWarning(const SAXLocator& locator, const std::string& message, HRESULT code);

  bool HasError() const { return m_hasError; }
  const std::string& GetErrorMessage() const { return m_message; }
  int GetErrorLine() const { return m_line; }
  int GetErrorColumn() const { return m_column; }

 protected:
  void Keep(const SAXLocator& locator, const std::string& message);

 private:
  bool m_hasError = false;
  std::string m_message;
  int m_line = 0;
  int m_column = 0;
};

// The reader. With "schema-validation" on, the document is validated against
// the schemas put in with AddSchema, or else the one its root names in
// xsi:noNamespaceSchemaLocation / xsi:schemaLocation: that file is looked up
// by its name in the document's folder and then in the schema folders (never
// on the network). A named schema that cannot be found is a fatal error.
class SAXXMLReader {
 public:
  void putContentHandler(SAXContentHandlerImpl* handler) { m_content = handler; }
  void putErrorHandler(SAXErrorHandlerImpl* handler) { m_errors = handler; }
  // "schema-validation" and "exhaustive-errors" are honoured; namespace
  // features are accepted (namespaces are always processed).
  HRESULT putFeature(const std::string& name, bool value);
  bool AddSchema(const std::string& namespaceUri, const std::string& schemaFile);
  void AddSchemaFolder(const std::string& folder) { m_schemaFolders.push_back(folder); }

  // A file by its Windows or native path.
  HRESULT parseURL(const std::string& path);
  // File bytes (BOM and declaration honoured); relative schema locations are
  // looked up in `baseFolder` and the schema folders.
  HRESULT parseBytes(const std::string& bytes, const std::string& baseFolder = {});
  // CP1252 text; a declared encoding is ignored.
  HRESULT parse(const std::string& text, const std::string& baseFolder = {});

 private:
  template <typename Parse>
  HRESULT Run(Parse&& parse, const std::string& baseFolder);

  SAXContentHandlerImpl* m_content = nullptr;
  SAXErrorHandlerImpl* m_errors = nullptr;
  bool m_validate = false;
  bool m_exhaustive = false;
  xml::SchemaSet m_schemas;
  std::vector<std::string> m_schemaFolders;
};
