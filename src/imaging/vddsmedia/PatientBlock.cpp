/*
 * Copies a patient's transfer keys into the matching fields of a CVddsMedia patient block.
 * FillPatientBlock reads the keys with ReadPatientKeys, using the block's BVS as program key, or
 * "BVS_ARCHIV" when BVS is empty. ApplyTransferKeys then assigns each known key through a table of
 * member pointers.
 */
#include <map>

#include "imaging/vddsmedia/TransferFile.h"
#include "moxfremd/VddsMedia.h"

namespace imaging {

void ApplyTransferKeys(CVddsMedia& media, const TransferKeys& keys) {
  // The table has no PVS or BVS entries, so those fields keep their values. A key listed twice
  // leaves the later value in the field.
  const std::map<std::string, std::string CVddsMedia::*> fields = {
      {"PRXNR", &CVddsMedia::m_PRXNR},
      {"PATID", &CVddsMedia::m_PATID},
      {"INSURANCEID", &CVddsMedia::m_INSURANCEID},
      {"DOCTOR", &CVddsMedia::m_DOCTOR},
      {"LASTNAME", &CVddsMedia::m_LASTNAME},
      {"FIRSTNAME", &CVddsMedia::m_FIRSTNAME},
      {"TITLE", &CVddsMedia::m_TITLE},
      {"NAMEADDON", &CVddsMedia::m_NAMEADDON},
      {"BIRTHDAY", &CVddsMedia::m_BIRTHDAY},
      {"SEX", &CVddsMedia::m_SEX},
      {"SALUTATION", &CVddsMedia::m_SALUTATION},
      {"STREET", &CVddsMedia::m_STREET},
      {"CITY", &CVddsMedia::m_CITY},
      {"ZIP", &CVddsMedia::m_ZIP},
      {"COUNTRY", &CVddsMedia::m_COUNTRY},
      {"EMPLOYER", &CVddsMedia::m_EMPLOYER},
      {"PROFESSION", &CVddsMedia::m_PROFESSION},
      {"HOMEPHONE", &CVddsMedia::m_HOMEPHONE},
      {"WORKPHONE", &CVddsMedia::m_WORKPHONE},
      {"CELLULAR", &CVddsMedia::m_CELLULAR},
      {"EMAIL", &CVddsMedia::m_EMAIL},
      {"INSURANCESTATUS", &CVddsMedia::m_INSURANCESTATUS},
      {"INSURANCE", &CVddsMedia::m_INSURANCE},
      {"INSURANCENUMBER", &CVddsMedia::m_INSURANCENUMBER},
      {"POLICYNUMBER", &CVddsMedia::m_POLICYNUMBER}};
  for (const auto& [key, value] : keys)
    if (auto it = fields.find(key); it != fields.end()) media.*(it->second) = value;
}

bool FillPatientBlock(CVddsMedia& media, const std::string& patientNumber) {
  TransferKeys keys;
  size_t personal = 0;
  // The personal-key count is not needed here. On false the block is left unchanged.
  if (!ReadPatientKeys(patientNumber, media.m_BVS.empty() ? "BVS_ARCHIV" : media.m_BVS, keys, personal)) return false;
  ApplyTransferKeys(media, keys);
  return true;
}

}  // namespace imaging
