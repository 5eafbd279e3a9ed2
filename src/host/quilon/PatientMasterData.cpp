/*
 * Builds the platform's view of a patient from the suite's patient, address and insurance records,
 * without asking the client anything. MoxDPGetPatientMasterData resets the output, copies the
 * patient fields, fills the address part through FillAddress and adds the insurance part through
 * FillInsurance only when that record is both present and valid on the given day.
 */
#include "host/quilon/PatientMasterData.h"

#include "host/KtText.h"
#include "host/quilon/DataRelay.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZVDesc.h"

namespace {

// "Hauptstr. 5a" -> ("Hauptstr.", "5a"): the last word when it starts with a digit.
std::pair<std::string, std::string> SplitStreet(const std::string& street) {
  // The text is trimmed first, so trailing blanks cannot hide the number. "Lange Gasse" keeps the
  // whole text because its last word has no leading digit; text without a blank is kept whole too.
  std::string s = Trim(street);
  auto blank = s.rfind(' ');
  if (blank == std::string::npos || blank + 1 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[blank + 1])))
    return {s, ""};
  return {Trim(s.substr(0, blank)), s.substr(blank + 1)};
}

bool ValidOn(const CZVDesc& insurance, const std::string& today) {
  // Fixed-width "YYYYMMDD" strings compare character by character in date order. Both bounds are
  // inclusive, and an empty bound leaves that side open.
  return (insurance.m_GueltigAb.empty() || insurance.m_GueltigAb <= today) &&
         (insurance.m_GueltigBis.empty() || today <= insurance.m_GueltigBis);
}

void FillAddress(const CZAdr& adr, SPatientMasterData& d) {
  d.m_FirstName = adr.m_Vorname, d.m_LastName = adr.m_Name, d.m_NameAffix = adr.m_NamensVorsatz;
  d.m_NameSuffix = adr.m_NamensZusatz, d.m_DayOfBirth = adr.m_GebDatum, d.m_Title = adr.m_Titel;
  d.m_StreetAndStreetNumber = adr.m_Strasse;
  std::tie(d.m_StreetName, d.m_StreetFlatNumber) = SplitStreet(adr.m_Strasse);
  d.m_PostalCode = adr.m_PLZ, d.m_City = adr.m_Ort, d.m_State = adr.m_Bundesland;
  d.m_AddressEnhancement = adr.m_Adresszusatz, d.m_Nationality = adr.m_Nationalitaet;
  // An empty country or "D"/"d" becomes "DE"; every other code passes through unchanged.
  d.m_CountryCode = adr.m_Land.empty() || adr.m_Land == "D" || adr.m_Land == "d" ? "DE" : adr.m_Land;
  d.m_FormOfAddress = adr.m_Anrede, d.m_Sex = MoxDPSex(adr.m_Geschlecht), d.m_EmailAddress = adr.GetEMail();
  d.m_PhoneNumber = adr.GetRufNummer(0), d.m_PhoneOffice = adr.GetRufNummer(1);
  d.m_MobileNumber = adr.GetRufNummer(2), d.m_FaxNumber = adr.GetRufNummer(3);
}

void FillInsurance(const CZVDesc& v, SPatientMasterData& d) {
  d.m_InsurantId = v.m_VersNr, d.m_InsuranceCompanyId = v.m_IkNummer;
  d.m_InsuranceCompanyName = v.IsPrivat() && !v.m_PKVKASNAME.empty() ? v.m_PKVKASNAME : v.m_KasName;
  d.m_InsurantType = v.m_VStatus, d.m_KindOfInsurance = v.IsPrivat() ? "PRIVATE" : "STATUTORY";
  d.m_InsurantCardStatus = v.m_KartenArt, d.m_InsurantCardStatusTS = v.m_EinleseDatum;
}

}  // namespace

long MoxDPGetPatientMasterData(const CZPat& pat, const CZAdr& adr, const CZVDesc& insurance, const std::string& today,
                               SPatientMasterData& data, int /*reserved*/) {
  if (Trim(pat.m_PatNr).empty()) return kMoxDPBadArgument;
  // The reset keeps no field from an earlier call, so the insurance fields stay empty when the
  // insurance is skipped.
  data = SPatientMasterData();
  data.m_QlPatientUid = pat.m_QuilonUID;
  data.m_PatientId = Trim(pat.m_PatNr);
  data.m_NotificationCode = Trim(pat.m_Benachrichtigung);
  // Only exactly "1", after trimming, counts as deceased.
  data.m_Deceased = Trim(pat.m_Verstorben) == "1" ? "true" : "false";
  FillAddress(adr, data);
  // An insurance with neither insurant nor fund number counts as absent, and one outside its
  // validity is ignored just the same.
  if (!insurance.m_VersNr.empty() || !insurance.m_KasNr.empty())
    if (ValidOn(insurance, today)) FillInsurance(insurance, data);
  return kMoxDPOk;
}
