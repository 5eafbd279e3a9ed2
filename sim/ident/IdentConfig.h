// The simulated service's configuration, an INI file of its own, read afresh
// for every request (tests and the demo change it while the service runs):
//
//   [Service]
//   User=abfrage_mox            the user name it accepts
//   DigestInput=...             the input whose MD5 (upper-case hex) is the password
//   [METHOD]                    one section per method it answers
//   Code=0                      result code
//   Message=...                 result message (UTF-8), sent with codes other than 0
//   Text=...                    the result text; {NAME} is replaced by parameter NAME
//   Key=...                     the RC4 key (1..255 bytes)
//   Answer=normal               normal | http500 | noresult | wrongkey | keylen0 |
//                               badbase64 | huge | slow | silent
//   DelayMs=2000                the delay of "slow"
#pragma once
#include <map>
#include <string>

namespace identsim {

using Section = std::map<std::string, std::string>;
using Config = std::map<std::string, Section>;

// An unreadable file gives an empty configuration.
Config ReadConfig(const std::string& path);

std::string Get(const Config& config, const std::string& section, const std::string& key,
                const std::string& fallback = "");

}  // namespace identsim
