/*
 * Reads the EBZ settings from parameter group 0 of the read-only practice database. The value is
 * trimmed, and the default is used when the database is closed or the entry is missing or blank.
 */
#include "ebz/EbzSettings.h"

#include "host/KtText.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"

namespace ebz {
namespace {

std::string Setting(const char* key, const char* fallback) {
  if (!dbDatabaseRO.IsOpen()) return fallback;
  CZParPool pool(dbDatabaseRO);
  std::string value;
  if (!pool.RestoreParam(0, key, value) || Trim(value).empty()) return fallback;
  return Trim(value);
}

}  // namespace

std::string NamespaceBase() {
  std::string base = Setting(kNamespaceBaseKey, kDefaultNamespaceBase);
  if (base.back() != '/') base += '/';
  return base;
}

std::string AktenzeichenSoftwarehersteller() { return Setting(kAktenzeichenKey, kDefaultAktenzeichen); }

}  // namespace ebz
