/*
 * Passes a transformation on to the separately loaded XSLT module, or returns the load error when
 * the module's table cannot be had.
 */
#include "xml/XslModule.h"

#include "xml/XslTransform.h"

namespace xml {

support::Result<std::string> TransformBytes(std::string_view documentBytes, const std::filesystem::path& stylesheet) {
  auto module = compat::ModuleTable<XslModule>(kXslModuleInfo);
  if (!module) return module.error();
  return (*module)->transform(documentBytes, stylesheet);
}

}  // namespace xml
