// The URL exports. Parsing follows the URL moniker library's rules
// (compat/UrlMon.h) with its 260-character result buffer.
#include "moxfremd/MoxURL.h"

#include <optional>

#include "compat/ModuleState.h"
#include "compat/UrlMon.h"
#include "compat/Window.h"
#include "host/ExportGuard.h"
#include "host/dbfiles/DBFiles.h"
#include "web/ShellAddress.h"
#include "web/diaIExplorer.h"

namespace {

// The result buffer of the parser: 260 characters with the terminating NUL.
constexpr size_t kMaxResult = 259;

// Steps 3 and 4 of the rule for one text: the text itself when it has a
// scheme, else the canonical form of an existing file's path.
std::optional<std::string> UsableAddress(const std::string& text) {
  if (auto scheme = compat::UrlScheme(text); scheme && scheme->size() <= kMaxResult) return text;
  auto canonical = compat::CanonicalizeUrl(text);
  if (!canonical || canonical->size() > kMaxResult) return std::nullopt;
  auto path = compat::PathFromUrl(*canonical);
  if (!path || path->size() > kMaxResult || !FileExistsDB(*path)) return std::nullopt;
  return *canonical;
}

}  // namespace

void MoxParseURL(const std::string& text, const std::string& defaultPrefix, std::string& url) try {
  url.clear();
  if (text.empty()) return;
  auto address = UsableAddress(text);
  if (!address && !defaultPrefix.empty()) address = UsableAddress(defaultPrefix + text);
  if (address) url = *address;
} MOX_EXPORT_CATCH("web")

bool MoxShowURL(const std::string& address, const std::string& secondAddress, const std::string& secondText) try {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  if (web::IsShellAddress(address)) return web::OpenInShell(address).ok();
  CdiaIExplorer dialog(address, secondAddress, secondText);
  return dialog.DoModal() == compat::IDOK;
} MOX_EXPORT_CATCH("web", false)

void MoxParseAndShowURL(const std::string& text, const std::string& defaultPrefix) try {
  std::string url;
  MoxParseURL(text, defaultPrefix, url);
  if (!url.empty()) MoxShowURL(url, "", "");
} MOX_EXPORT_CATCH("web")
