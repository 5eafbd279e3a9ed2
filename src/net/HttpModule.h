// The HTTP client is a module of its own (libmoxhttp.so, see
// compat/Module.h): only a command that speaks HTTP loads libcurl and what it
// pulls in (TLS, HTTP/2, SSH, IDN, ...). Internal to src/net/.
#pragma once
#include <string>
#include <string_view>

#include "compat/Module.h"
#include "net/HttpClient.h"

namespace net {

struct HttpModule {
  support::Result<HttpResponse> (*send)(const HttpRequest& request);
};

inline constexpr compat::ModuleInfo kHttpModuleInfo{"moxhttp", "MoxHttpModule", "the HTTP client", "libcurl4"};

// The URL as messages show it (UrlForDisplay), and whether a piece of a
// password may have been taken for the host, so that the text curl gives
// (naming the host as curl read it) must not be shown.
struct ShownUrl {
  std::string text;
  bool userInfoUnclear = false;
};
ShownUrl ShowUrl(std::string_view url);

// In the module: the request on libcurl (SendHttpRequest hands over to it).
support::Result<HttpResponse> PerformHttpRequest(const HttpRequest& request);

}  // namespace net
