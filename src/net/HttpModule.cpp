/*
 * Forwards each request to the separately loaded HTTP module's send pointer, returning the
 * loader's error when the module cannot be loaded.
 */
#include "net/HttpModule.h"

namespace net {

support::Result<HttpResponse> SendHttpRequest(const HttpRequest& request) {
  auto module = compat::ModuleTable<HttpModule>(kHttpModuleInfo);
  if (!module) return module.error();
  return (*module)->send(request);
}

}  // namespace net
