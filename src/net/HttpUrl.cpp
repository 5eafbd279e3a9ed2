// What the HTTP client's callers use without a request: URLs for messages,
// headers of an answer, the size-limit error.
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "compat/UrlMon.h"
#include "net/HttpModule.h"

namespace net {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The URL as messages show it (UrlForDisplay). A password may hold "/", "?",
// "#" and "@" unescaped, so where user information ends cannot be told from
// the text: everything up to the last "@" may belong to it and is left out.
// When that span reaches past the authority (a password with "/", or just an
// "@" in the path) "***@" says so instead of passing the rest off as the host.
ShownUrl ShowUrl(std::string_view url) {
  std::size_t start = 0;  // of the authority
  if (auto scheme = compat::UrlScheme(url); scheme && url.substr(scheme->size(), 3) == "://")
    start = scheme->size() + 3;
  ShownUrl shown{std::string(url.substr(0, start))};
  std::string_view rest = url.substr(start);
  if (auto at = url.rfind('@'); at != std::string_view::npos && at >= start) {
    shown.userInfoUnclear = url.substr(start, at - start).find_first_of("/?#") != std::string_view::npos;
    if (shown.userInfoUnclear) shown.text += "***@";
    rest = url.substr(at + 1);
  }
  shown.text += rest.substr(0, rest.find_first_of("?#"));
  return shown;
}

const std::string* HttpResponse::Header(std::string_view name) const {
  for (const auto& h : headers)
    if (EqualsNoCase(h.name, name)) return &h.value;
  return nullptr;
}

std::string UrlForDisplay(std::string_view url) { return ShowUrl(url).text; }

bool IsTooLarge(const support::Error& error) { return error.code == support::Errc::Io && error.osError == EFBIG; }

}  // namespace net
