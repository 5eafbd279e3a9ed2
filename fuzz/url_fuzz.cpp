// The URL rules and the HTML page reader on arbitrary bytes: nothing crashes
// or leaks (ASan), a file path that comes out names a drive or a share and
// never holds a ".." segment, a canonical form canonicalises to itself, and
// every link the page reader finds resolves or fails cleanly.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "compat/UrlMon.h"
#include "xml/HtmlPage.h"

namespace {

bool HasDotDot(const std::string& path) {
  return path == ".." || path.find("\\..\\") != std::string::npos || path.rfind("..\\", 0) == 0 ||
         (path.size() >= 3 && path.compare(path.size() - 3, 3, "\\..") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)compat::UrlScheme(text);
  (void)compat::IsScriptUrl(text);
  if (auto canonical = compat::CanonicalizeUrl(text)) {
    auto again = compat::CanonicalizeUrl(*canonical);
    if (!again || *again != *canonical)
      std::fprintf(stderr, "[%s] -> [%s] -> [%s]\n", text.c_str(), canonical->c_str(),
                   again ? again->c_str() : again.error().message.c_str());
    Check(again.ok() && *again == *canonical, "canonical form is stable");
  }
  if (auto path = compat::PathFromUrl(text)) {
    Check(path->size() >= 3 && (path->at(1) == ':' || path->rfind("\\\\", 0) == 0), "a path names a drive or share");
    Check(!HasDotDot(*path), "no '..' left in a path");
  }
  xml::HtmlPage page = xml::ReadHtmlPage(text);
  for (const auto& link : page.links) (void)compat::CombineUrl("file:///C:/Mox/Seiten/a.htm", link.href);
  return 0;
}
