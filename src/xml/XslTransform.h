// XSL transformation on libxslt with security preferences that forbid
// writing files, creating folders and any network access. The stylesheet may
// include, import or read documents only from its own folder (and below);
// the input document is parsed with the safe settings of XmlSecurity.h.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "support/Result.h"

namespace xml {

// Transforms document bytes with the stylesheet file; the result is the
// serialised output in the stylesheet's output encoding.
support::Result<std::string> TransformBytes(std::string_view documentBytes,
                                            const std::filesystem::path& stylesheet);

}  // namespace xml
