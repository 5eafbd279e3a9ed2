// A root attribute of a stored EBZ document, read without parsing it (the
// sender needs only the version and the kind the document was written with).
#pragma once
#include <cstddef>
#include <string>

namespace ebz {

// The `length` characters after `name` + "=" and its quote
// ("logische_version", 5 -> "1.6.0"; "nachrichtentyp", 3 -> "ZER"); empty
// when the document cannot be read or has no such attribute.
std::string StoredDocumentAttribute(const std::string& file, const std::string& name, size_t length);

}  // namespace ebz
