// Insurer and dentist of an application: participation of the insurer, the
// dentist number and practice owner, the insurance record to use, and the
// list of participating insurers.
#include <cstdio>

#include "ebz/EbzKasse.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

namespace {

constexpr const char* kTrace = "EBZ";
// Returned whenever no real dentist number can be given.
constexpr const char* kPlaceholderZANr = "999999991";

// The dentist's version valid at the date, else the earliest one.
bool ReadLeb(CZLeb& leb, const std::string& lebId, const std::string& date) {
  // A blank id fails at once. Otherwise the version valid at the date is tried, then the first
  // record for the id by leading key.
  if (Trim(lebId).empty()) return false;
  if (leb.GetValid(lebId, date) == kKtOk) return true;
  leb.ClearAll();
  leb.m_LebId = lebId;
  return leb.GetByK1(kKtLeading) == kKtOk;
}

// An empty date means today.
std::string DayOr(const std::string& date) { return date.empty() ? GetKtDate() : date; }

// The same day one year earlier, as a text to compare with.
std::string YearBefore(const std::string& date) {
  // Anything but eight digits is returned unchanged. For example, 20240315 gives 20230315, used
  // only as text for comparison.
  if (date.size() != 8 || !IsNumeric(date)) return date;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", support::Atoi(date.substr(0, 4)) - 1);
  return buf + date.substr(4);
}

}  // namespace

std::string CEplanAntrag::GetKZVDentistNumber(const std::string& lebId, const std::string& date) {
  const std::string day = DayOr(date);
  // Eight-digit dates compare correctly as text, so any day before 2023 gets the placeholder
  // without reading the dentist.
  if (day < "20230101") return kPlaceholderZANr;
  CZLeb leb(dbDatabaseRO);
  if (!ReadLeb(leb, lebId, day)) return kPlaceholderZANr;
  std::string zaNr = Trim(leb.m_ZANr);
  return zaNr.empty() ? kPlaceholderZANr : zaNr;
}

bool CEplanAntrag::ReadStempel(const std::string& lebId, const std::string& date, std::string& zaNr,
                               CZMandant& mandant, bool /*bAsk*/) {
  // A missing number is never asked for here: the placeholder stands in.
  zaNr = GetKZVDentistNumber(lebId, date);
  CZLeb leb(dbDatabaseRO);
  mandant.ClearAll();
  // The client id comes from the dentist's K field, from its P field when K is blank, and from the
  // global client id when both are missing. The number in zaNr is set even when this fails.
  if (ReadLeb(leb, lebId, DayOr(date))) mandant.m_MdId = Trim(leb.m_MdIdK).empty() ? leb.m_MdIdP : leb.m_MdIdK;
  if (Trim(mandant.m_MdId).empty()) mandant.m_MdId = dbMdId;
  // A client that cannot be found sets error 1 and fails.
  if (Trim(mandant.m_MdId).empty() || mandant.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "ReadStempel: leb=%s mandant=%s", lebId.c_str(), mandant.m_MdId.c_str());
    m_nError = 1;
    return false;
  }
  return true;
}

bool CEplanAntrag::GetActVStatus(const std::string& patNr, const std::string& date, CZVDesc& vdesc) {
  // Matches with kKtFrom, unlike the exact match in KasseNimmtTeil.
  return vdesc.FindMatching(patNr, DayOr(date), kKtFrom) == kKtOk;
}

bool CEplanAntrag::TryFindValidKarte(const std::string& patNr, const std::string& date, CZVDesc& vdesc) {
  const std::string day = DayOr(date);
  if (!GetActVStatus(patNr, day, vdesc)) return false;
  // A record of card kind "G" is kept as it is.
  if (vdesc.m_KartenArt == "G") return true;
  // A card read within the last year for the same insurer carries better data.
  const std::string from = YearBefore(day);
  CZVDesc card(vdesc.Database());
  card.ClearAll();
  card.m_PatNr = vdesc.m_PatNr;
  std::string bestLfdNr, bestRead;
  // All of the patient's records are scanned. Cards of kind "g" or "G" for the same IK, read
  // between one year before and the day, are candidates. The latest read date wins, and on equal
  // dates the first one found.
  for (int st = card.GetByK1(kKtLeading); st == kKtOk; st = card.Next()) {
    if (card.m_KartenArt != "g" && card.m_KartenArt != "G") continue;
    if (Trim(card.m_IkNummer) != Trim(vdesc.m_IkNummer)) continue;
    if (card.m_EinleseDatum < from || card.m_EinleseDatum > day) continue;
    if (bestLfdNr.empty() || card.m_EinleseDatum > bestRead) {
      bestLfdNr = card.m_LfdNr;
      bestRead = card.m_EinleseDatum;
    }
  }
  // Without a candidate, the record found first stays in vdesc.
  if (bestLfdNr.empty()) return true;
  const std::string pat = vdesc.m_PatNr;
  vdesc.ClearAll();
  vdesc.m_PatNr = pat;
  vdesc.m_LfdNr = bestLfdNr;
  // If the chosen card cannot be read back, the first match is looked up again so vdesc still
  // holds a valid record.
  return vdesc.GetByK1() == kKtOk || GetActVStatus(patNr, day, vdesc);
}

std::string ebz::InstitutionCode(const CZVDesc& vdesc) {
  SEGKVersichertenstammdaten egk;
  // The cost carrier from the card data is used only when the record is an eGK one and that field
  // is not blank; otherwise the record's IK is used.
  if (vdesc.IsEGK() && vdesc.GetEGKDaten(egk) && !Trim(egk.m_Kostentraegerkennung).empty())
    return Trim(egk.m_Kostentraegerkennung);
  return Trim(vdesc.m_IkNummer);
}

bool CEplanAntrag::KasseNimmtTeil(const std::string& patNr, const std::string& lebId, const std::string& date,
                                  bool /*bAsk*/) {
  // m_sWantedVersion is cleared first, so it is empty after every call, including failed ones.
  m_sWantedVersion.clear();
  std::string zaNr;
  CZMandant mandant(dbDatabaseRO);
  if (!ReadStempel(lebId, date, zaNr, mandant, false)) return false;
  CZVDesc vdesc(dbDatabaseRO);
  if (vdesc.FindMatching(patNr, DayOr(date), kKtExact) != kKtOk) return false;
  m_sIK = ebz::InstitutionCode(vdesc);
  // m_sIK is set whenever an insurance record matches exactly, even when the result is false.
  return !CZVDesc::IsIKSonst(m_sIK);
}

bool CEplanAntrag::ReadVersandliste(std::vector<versandliste>& list) {
  list.clear();
  std::string text;
  // A missing file gives false with an empty list.
  if (!LoadTextFileDB(GetMoxDataPath() + "ikliste.txt", text)) return false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Both LF and CRLF line ends are accepted. A line of the form 123=Name#Info gives IK 123, name
    // "Name" and text "Info". Lines without "=" are skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    versandliste entry;
    entry.m_sIK = line.substr(0, eq);
    const std::string rest = line.substr(eq + 1);
    const size_t hash = rest.find('#');
    entry.m_sName = rest.substr(0, hash);
    // Without "#" the whole rest becomes the name and the text stays empty; only the text is
    // converted from ANSI to UTF-8.
    if (hash != std::string::npos) entry.m_sText = support::AnsiToUtf8(rest.substr(hash + 1));
    list.push_back(std::move(entry));
  }
  return true;
}
