// The one place that decides what libxml2 may touch. Every parse in the
// library goes through these settings:
//  - no network, no DTD loading, no entity substitution, libxml2's default
//    size limits (never XML_PARSE_HUGE);
//  - a document that declares entities (internal or external) is refused:
//    none of the formats we read needs them, and refusing them removes both
//    external-entity reads and expansion bombs;
//  - a DOCTYPE that names a DTD on the network is refused; a local one is
//    ignored, never loaded;
//  - the process-wide external-entity loader refuses every resource except
//    local files below folders that a ScopedFileAllowance currently opens
//    (the schemas and stylesheets we load ourselves, and what they include).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "support/Result.h"

namespace xml {

// Sets up libxml2 and installs the loader. Idempotent and thread-safe; every
// entry point of this layer calls it.
void EnsureInitialised();

// Opens a folder (and everything below it) for the external-entity loader on
// this thread while the object lives.
class ScopedFileAllowance {
 public:
  explicit ScopedFileAllowance(const std::filesystem::path& folder);
  ~ScopedFileAllowance();
  ScopedFileAllowance(const ScopedFileAllowance&) = delete;
  ScopedFileAllowance& operator=(const ScopedFileAllowance&) = delete;
};

// Position and text of the first problem of a parse or validation.
struct XmlProblem {
  int line = 0;    // 0 when unknown
  int column = 0;  // 0 when unknown
  std::string message;  // UTF-8, from libxml2 or our own refusal text

  // "Zeile L, Spalte C: message" (parts left out when unknown), CP1252.
  std::string Describe() const;
};

// Text of libxml2 (UTF-8) to the library's CP1252.
std::string FromXml(const unsigned char* utf8);
std::string FromXml(const char* utf8, std::size_t length);

// Writes bytes to a native path through a temporary file in the same folder
// and a rename, so a reader never sees half a file.
support::Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);


}  // namespace xml
