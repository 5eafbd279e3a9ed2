/*
 * Cuts a fixed-length attribute value out of a stored document by plain text search.
 */
#include "ebz/EbzDocumentAttribute.h"

#include "host/dbfiles/DBFiles.h"

std::string ebz::StoredDocumentAttribute(const std::string& file, const std::string& name, size_t length) {
  std::string text;
  if (file.empty() || !LoadTextFileDB(file, text)) return {};
  const size_t at = text.find(name + "=");
  // Only the first match counts; the +2 skips "=" and the quote, and a value running past the end
  // yields empty.
  if (at == std::string::npos || at + name.size() + 2 + length > text.size()) return {};
  return text.substr(at + name.size() + 2, length);
}
