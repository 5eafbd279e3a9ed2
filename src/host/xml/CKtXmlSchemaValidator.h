// Validation of documents against W3C XML schemas (the host's schema cache).
// Schema files may include or import files that lie beside them.
#pragma once
#include <string>

#include "xml/XmlSchema.h"

class CKtXmlSchemaValidator {
 public:
  // Puts a schema file (Windows or native path) into the cache for the
  // namespace (empty: no namespace). False when the file is missing, does
  // not compile or has another target namespace; GetError says why.
  bool AddToSchemaCache(const std::string& namespaceUri, const std::string& schemaFile);
  // Validates a document: `fileOrText` is XML text (CP1252, declared encoding
  // ignored) when it starts with '<' after white space, else a file path.
  bool Validate(const std::string& fileOrText);
  bool ValidateFile(const std::string& path);
  bool ValidateString(const std::string& text);
  // The first problem of the last call, "Zeile L, Spalte C: text" (CP1252);
  // empty after success.
  const std::string& GetError() const { return m_error; }
  int GetErrorLine() const { return m_line; }

 private:
  bool Finish(bool ok, const xml::XmlProblem& problem);

  xml::SchemaSet m_schemas;
  std::string m_error;
  int m_line = 0;
};
