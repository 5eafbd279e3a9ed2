// Streaming SAX parsing on libxml2's push parser: the file is fed in chunks,
// so memory stays flat however large it grows. With a compiled schema the
// document is validated while it streams. Safe settings of XmlSecurity.h.
// All texts handed to the sink are CP1252.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"
#include "xml/XmlSecurity.h"

namespace xml {

class CompiledSchema;

struct SaxAttribute {
  std::string uri;
  std::string localName;
  std::string qName;
  std::string value;
};

class SaxSink {
 public:
  virtual ~SaxSink() = default;
  // Return false to stop parsing (the parse then ends as cancelled).
  virtual bool StartElement(const std::string& uri, const std::string& localName,
                            const std::string& qName, const std::vector<SaxAttribute>& attributes) {
    return true;
  }
  virtual bool EndElement(const std::string& uri, const std::string& localName, const std::string& qName) {
    return true;
  }
  virtual bool Characters(const std::string& text) { return true; }
  // An error of the document. `fatal` for malformed input (parsing ends
  // anyway); for a validation error, return true to go on and see more.
  virtual bool Problem(const XmlProblem& problem, bool fatal) { return false; }
};

class SaxParser {
 public:
  void SetSchema(std::shared_ptr<const CompiledSchema> schema) { m_schema = std::move(schema); }

  // Errc::Parse with the first problem for malformed or invalid input,
  // Errc::Cancelled when the sink stopped, Errc::NotFound / Io for the file.
  support::Status ParseFile(const std::filesystem::path& file, SaxSink& sink) const;
  // `bytes` as a file holds them (BOM and declaration honoured).
  support::Status ParseBytes(std::string_view bytes, SaxSink& sink) const;
  // CP1252 text: the declared encoding is ignored.
  support::Status ParseText(std::string_view ansiText, SaxSink& sink) const;

  // The first problem of the last parse.
  const XmlProblem& Problem() const { return m_problem; }

 private:
  template <typename Feed>
  support::Status Run(Feed&& feed, bool forceUtf8, const char* url, SaxSink& sink) const;

  std::shared_ptr<const CompiledSchema> m_schema;
  mutable XmlProblem m_problem;
};

}  // namespace xml
