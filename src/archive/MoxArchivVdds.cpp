// CMoxArchiv: capture through the VDDS-media archive program (CVddsMedia).
#include <cstdint>
#include <string>

#include "frame/WorkstationSwitch.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/ZArchiv.h"
#include "host/records/ZPat.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "imaging/vddsmedia/TransferFile.h"
#include "moxfremd/MoxArchiv.h"
#include "moxfremd/VddsMedia.h"
#include "support/Atoi.h"

namespace {

// Copies the picture fields one to one into a CBVSData entry, with the media object id as its
// reference.
CBVSData FromPicture(const CVddsMMO& mmo) {
  CBVSData e;
  e.m_Referenz = mmo.m_MMOID;
  e.m_Kategorie = mmo.m_PAVSHORTREM;
  e.m_DocType = mmo.m_TYPENR;
  e.m_Zaehne = mmo.m_TEETH;
  e.m_Belichtung = mmo.m_XRAYMS;
  e.m_Strom = mmo.m_XRAYCURRENT;
  e.m_Spannung = mmo.m_XRAYVOLTAGE;
  e.m_Kommentar = mmo.m_COMMENT;
  e.m_Datum = mmo.m_DATE;
  e.m_Schwanger = mmo.m_PREGNANCY;
  return e;
}

// The integration-file keys of entries whose reference has the "/"-form
// (archive id/document id/page), as the archive names its documents.
std::vector<SIntegrationFileEntry> IntegrationKeys(const std::vector<CBVSData>& entries) {
  std::vector<SIntegrationFileEntry> keys;
  for (const auto& e : entries) {
    long document = 0, page = 0;
    // Entries whose reference has no '/' or fails ParseReferenz are skipped; the archive id is the
    // number Atoi reads from the start of the reference, while document and page come from
    // ParseReferenz.
    if (e.m_Referenz.find('/') == std::string::npos || !CZArchiv::ParseReferenz(e.m_Referenz, document, page)) continue;
    keys.push_back({static_cast<std::int16_t>(support::Atoi(e.m_Referenz)), static_cast<std::int32_t>(document),
                    static_cast<std::int32_t>(page)});
  }
  return keys;
}

// Strips leading spaces only, not tabs; a text of spaces alone becomes empty.
std::string TrimLeft(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : text.substr(b);
}

}  // namespace

// Sets the program and patient block on m_vdds. With an insurance record, the five insurance
// fields are blanked before its keys are applied, so a field the keys leave out keeps no earlier
// value. With an owner, the practice number is m_MdId when workstation switch "wstrntm" is on and
// m_PraxisId otherwise, left-trimmed.
bool CMoxArchiv::MMSetzeDaten(const CZPat& patient, const CZVDesc* insurance, const CZMandant* owner,
                              const std::string& program) {
  if (!m_vdds) return false;
  m_vdds->m_BVS = program;
  if (!imaging::FillPatientBlock(*m_vdds, patient.m_PatNr)) return false;
  if (insurance) {
    using Field = std::string CVddsMedia::*;
    for (Field field : {&CVddsMedia::m_INSURANCEID, &CVddsMedia::m_INSURANCESTATUS, &CVddsMedia::m_INSURANCE,
                        &CVddsMedia::m_INSURANCENUMBER, &CVddsMedia::m_POLICYNUMBER})
      (*m_vdds).*field = std::string();
    imaging::TransferKeys keys;
    imaging::InsuranceKeys(*insurance, keys);
    imaging::ApplyTransferKeys(*m_vdds, keys);
  }
  if (owner) m_vdds->m_PRXNR = TrimLeft(frame::IsWorkstationSwitchOn("wstrntm") ? owner->m_MdId : owner->m_PraxisId);
  return true;
}

bool CMoxArchiv::MMNeuaufnahme(const CZPat& patient, const CZVDesc* insurance, const CZMandant* owner,
                               const std::string& program) {
  if (!m_vdds) return false;
  MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 1:");
  MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 2:");
  // A negative TakePicture result fails the call before anything is read or written.
  if (!MMSetzeDaten(patient, insurance, owner, program) || m_vdds->TakePicture(false) < 0) return false;
  std::vector<CBVSData> taken = MMOIVector(true);
  // Only the pictures whose entries were written leave the integration file;
  // the suite removed them all once one was written, and so lost the others
  // for good. One not written stays there for the next take-over.
  std::vector<bool> stored;
  // stored gets one flag per entry of taken, and the loop below indexes it by the same position.
  const int written = Neuaufnahme2DB(taken, patient.m_PatNr, &stored);
  std::vector<CBVSData> done;
  for (size_t i = 0; i < taken.size(); ++i)
    if (stored[i]) done.push_back(taken[i]);
  std::vector<SIntegrationFileEntry> keys = IntegrationKeys(done);
  // When connected, this object removes the keys itself; otherwise a temporary CMoxArchiv does it.
  if (!keys.empty() && Connected()) {
    DeleteXMLIntegrationFileEntries(keys);  // this object holds the archive's lock already
  } else if (!keys.empty()) {
    CMoxArchiv hidden(nullptr, false, true);
    hidden.DeleteXMLIntegrationFileEntries(keys);
  }
  // A partial write shows an error but still returns true, since the pictures were taken.
  if (written < static_cast<int>(taken.size())) HaltE("Mox-Archiv", "Fehler beim Speichern der Archivdaten!");
  MOX_TRACE(3, "archiv", "CdiaLst::MMNeuaufnahme 8:");
  return true;
}

bool CMoxArchiv::MMShowAll() {
  if (!m_vdds) return false;
  m_vdds->ShowAll();
  return true;
}

// false returns a copy of m_bvs; true converts the VDDS results, and without m_vdds that list is
// empty.
std::vector<CBVSData> CMoxArchiv::MMOIVector(bool vddsMedia) const {
  if (!vddsMedia) return m_bvs;
  std::vector<CBVSData> out;
  if (m_vdds)
    for (const auto& mmo : m_vdds->m_results) out.push_back(FromPicture(mmo));
  return out;
}
