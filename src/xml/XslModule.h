// XSLT is a module of its own (libmoxxslt.so, see compat/Module.h): only a
// command that transforms a document loads libxslt. Internal to src/xml/.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "compat/Module.h"
#include "support/Result.h"

namespace xml {

struct XslModule {
  support::Result<std::string> (*transform)(std::string_view documentBytes, const std::filesystem::path& stylesheet);
};

inline constexpr compat::ModuleInfo kXslModuleInfo{"moxxslt", "MoxXslModule", "the XSL transformation",
                                                   "libxslt1.1"};

// In the module: the transformation on libxslt (TransformBytes hands over to it).
support::Result<std::string> TransformWithXslt(std::string_view documentBytes, const std::filesystem::path& stylesheet);

}  // namespace xml
