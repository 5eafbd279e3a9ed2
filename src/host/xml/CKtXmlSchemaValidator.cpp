/*
 * Wraps a schema set so that each add or validation call records its first problem and line, or
 * clears both on success.
 */
#include "host/xml/CKtXmlSchemaValidator.h"

#include "compat/PathMap.h"
#include "support/CodePage.h"

bool CKtXmlSchemaValidator::Finish(bool ok, const xml::XmlProblem& problem) {
  m_error = ok ? std::string() : problem.Describe();
  m_line = ok ? 0 : problem.line;
  return ok;
}

bool CKtXmlSchemaValidator::AddToSchemaCache(const std::string& namespaceUri, const std::string& schemaFile) {
  auto st = m_schemas.Add(support::AnsiToUtf8(namespaceUri), compat::MapPath(schemaFile));
  return Finish(st.ok(), xml::XmlProblem{0, 0, st.ok() ? "" : st.error().message});
}

bool CKtXmlSchemaValidator::Validate(const std::string& fileOrText) {
  auto first = fileOrText.find_first_not_of(" \t\r\n");
  // An empty or all-blank argument is taken as a file path.
  if (first != std::string::npos && fileOrText[first] == '<') return ValidateString(fileOrText);
  return ValidateFile(fileOrText);
}

bool CKtXmlSchemaValidator::ValidateFile(const std::string& path) {
  xml::XmlProblem problem;
  bool ok = m_schemas.ValidateFile(compat::MapPath(path), problem);
  return Finish(ok, problem);
}

bool CKtXmlSchemaValidator::ValidateString(const std::string& text) {
  xml::XmlProblem problem;
  bool ok = m_schemas.ValidateText(text, problem);
  return Finish(ok, problem);
}
