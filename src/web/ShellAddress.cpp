/*
 * Decides which addresses are handed to the shell and opens them there. The test looks only at the
 * first or last four characters, ignoring case. Opening refuses script URLs and turns a file URL
 * into its path before the shell's "open" runs.
 */
#include "web/ShellAddress.h"

#include "compat/PathMap.h"
#include "compat/Process.h"
#include "compat/UrlMon.h"
#include "support/CodePage.h"

namespace web {

bool IsShellAddress(std::string_view address) {
  return (address.size() >= 4 && compat::NamesEqualNoCase(address.substr(0, 4), "http")) ||
         (address.size() >= 4 && compat::NamesEqualNoCase(address.substr(address.size() - 4), ".pdf"));
}

support::Status OpenInShell(const std::string& address) {
  if (compat::IsScriptUrl(address))
    return support::MakeError(support::Errc::AccessDenied, "script address not opened: " + support::AnsiToUtf8(address));
  std::string target = address;
  auto scheme = compat::UrlScheme(address);
  // A file URL whose path cannot be derived is refused, not handed over as the URL.
  if (scheme && compat::NamesEqualNoCase(*scheme, "file")) {
    auto path = compat::PathFromUrl(address);
    if (!path) return support::MakeError(support::Errc::AccessDenied, path.error().message);
    target = *path;
  }
  auto process = compat::Shell().Execute("open", target, "", "");
  if (!process) return process.error();
  return {};
}

}  // namespace web
