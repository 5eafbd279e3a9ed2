// `moxfremd doctor`: the VDDS iDENT service address is an http(s) URL, its
// port placeholder well formed.
#include <algorithm>
#include <cctype>
#include <vector>

#include "compat/Doctor.h"
#include "host/ServiceUrl.h"
#include "imaging/ident/IdentSettings.h"

namespace imaging::ident {
namespace {

std::vector<compat::DoctorFinding> CheckUrl() {
  const std::string url = ReadIdentSettings().url;
  const std::string fix = std::string("correct \"Url\" under HKLM\\") + kSettingsKey;
  auto expanded = host::ExpandServiceUrl(url);
  // A NotFound from the expansion counts as a pass, because the URL names a port file that only a
  // running simulated service writes.
  if (!expanded && expanded.error().code == support::Errc::NotFound)
    return {compat::DoctorOk(url + ": a simulated service on this machine (its port file is written when it runs)")};
  // Any other expansion error fails the check and points to the registry value as the remedy.
  if (!expanded) return {compat::DoctorFail("Url " + url + ": " + compat::DoctorText(expanded.error().message), fix)};
  std::string lower = *expanded;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool web = (lower.rfind("http://", 0) == 0 && lower.size() > 7) || (lower.rfind("https://", 0) == 0 && lower.size() > 8);
  if (!web) return {compat::DoctorFail("Url " + url + " is no http or https address", fix)};
  return {compat::DoctorOk("Url " + *expanded)};
}

// Registered as check "url" of group "ident".
const compat::DoctorCheckRegistrar g_url("ident", "url", CheckUrl);

}  // namespace
}  // namespace imaging::ident
