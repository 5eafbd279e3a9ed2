// Settings of the VDDS iDENT call: registry values under
// HKLM\Software\Kelto\Mox\VDDSiDENT, each falling back to the value the
// program ships when it is missing or empty:
//   "Url"         the service (http or https; https is checked against the
//                 system's certificates); may name its port through a port
//                 file (host/ServiceUrl.h)
//   "Namespace"   the service's namespace URI (also forms the SOAP action)
//   "User"        the user name sent as "user"
//   "DigestInput" the fixed input whose MD5 digest is sent as "pwd"
//   "Timeout"     seconds for the whole call, 1..600 (default 30; another
//                 value counts as missing)
#pragma once
#include <chrono>
#include <string>

#include "support/Result.h"

namespace imaging::ident {

inline constexpr const char* kSettingsKey = "Software\\Kelto\\Mox\\VDDSiDENT";
inline constexpr const char* kShippedUrl = "http://ident.vdds.de/vdds_ident.asmx";
inline constexpr const char* kShippedNamespace = "http://ident.vdds.de/iDENT";
inline constexpr const char* kShippedUser = "abfrage_mox";
inline constexpr const char* kShippedDigestInput = "MoxFremd-VDDS-iDENT";
inline constexpr std::chrono::seconds kShippedTimeout{30};

struct IdentSettings {
  std::string url;
  std::string nameSpace;
  std::string user;
  std::string digestInput;
  std::chrono::seconds timeout = kShippedTimeout;
};

IdentSettings ReadIdentSettings();

// Stores one of the values above as REG_SZ (init, tests).
support::Status WriteIdentSetting(const char* name, const std::string& value);

}  // namespace imaging::ident
