// Settings of the installation for EBZ documents, kept in the parameter pool
// (group 0) so that an installation can follow a change of the published
// schemas or its own registration without a new program:
//   "EBZ_NAMESPACE_BASIS"    scheme and host of the EBZ namespaces
//                            (default "http://www.gkv-datenaustausch.de/")
//   "EBZ_AKTENZEICHEN_SWH"   the software maker's three-digit registration
//                            number (default "000", a placeholder)
// Without a database or an entry the default applies.
#pragma once
#include <string>

namespace ebz {

inline constexpr const char* kNamespaceBaseKey = "EBZ_NAMESPACE_BASIS";
inline constexpr const char* kAktenzeichenKey = "EBZ_AKTENZEICHEN_SWH";
inline constexpr const char* kDefaultNamespaceBase = "http://www.gkv-datenaustausch.de/";
inline constexpr const char* kDefaultAktenzeichen = "000";

// Always ends with "/".
std::string NamespaceBase();
std::string AktenzeichenSoftwarehersteller();

}  // namespace ebz
