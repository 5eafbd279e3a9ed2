// Compiled W3C XML schemas: one or more schema files, each for its target
// namespace, compiled together. Files that a schema includes or imports are
// read when they lie in the same folder as that schema (or below it); nothing
// else is read. Compiled sets are cached per process and recompiled when a
// file changes.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"
#include "xml/XmlSecurity.h"

namespace xml {

class CompiledSchema;  // opaque; owned through shared_ptr

class SchemaSet {
 public:
  // Adds a schema for `namespaceUri` (UTF-8; empty: elements in no
  // namespace). The file's target namespace must match.
  support::Status Add(const std::string& namespaceUri, const std::filesystem::path& file);
  bool Empty() const { return m_entries.empty(); }
  void Clear();

  // The compiled set (compiled on first use, then cached).
  support::Result<std::shared_ptr<const CompiledSchema>> Compile() const;

  // Validates a document given as file bytes, as CP1252 text (declared
  // encoding ignored) or as a native file, streaming. False with the first
  // problem on invalid or malformed input.
  bool ValidateBytes(std::string_view bytes, XmlProblem& problem) const;
  bool ValidateText(std::string_view ansiText, XmlProblem& problem) const;
  bool ValidateFile(const std::filesystem::path& file, XmlProblem& problem) const;

 private:
  struct Entry {
    std::string ns;
    std::filesystem::path file;
  };
  std::vector<Entry> m_entries;
  mutable std::shared_ptr<const CompiledSchema> m_compiled;
};

}  // namespace xml
