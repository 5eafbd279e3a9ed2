// CMoxQuilon::GetInstitutionData: the practice's contact data for the
// platform, from the owner's address and the contact person's record.
#include "host/records/ZAdr.h"
#include "host/records/ZPersonal.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"

namespace {

// Keeps at most max characters; shorter text stays as it is.
std::string Cut(const std::string& text, std::size_t max) { return text.substr(0, max); }

// The contact person's name: service provider -> personnel -> address.
std::string ContactName(const std::string& lebId) {
  CZLeb leb(dbDatabaseRO);
  // A missing service provider, personnel number or personnel record gives an empty name.
  if (leb.GetValid(lebId, "99991231") != kKtOk || leb.m_PersNr.empty()) return {};
  CZPersonalAdr person(dbDatabaseRO);
  person.ClearAll();
  person.m_PersNr = leb.m_PersNr;
  if (person.GetByK1() != kKtOk) return {};
  return Cut(person.MakeFullName(0), 50);
}

}  // namespace

void CMoxQuilon::GetInstitutionData(std::string& contactName, std::string& phone, std::string& ownerName,
                                    std::string& email, std::string& city, std::string& country, std::string& unused,
                                    std::string& street, std::string& postalCode) const {
  // Every output is cleared first, so a missing practice id or address record leaves them all
  // empty.
  for (std::string* out : {&contactName, &phone, &ownerName, &email, &city, &country, &unused, &street, &postalCode})
    out->clear();
  if (!m_PraxisId.empty()) {
    CZAdr adr(dbDatabaseRO);
    adr.ClearAll();
    adr.m_AdrNr = m_PraxisId;
    if (adr.GetByK1() == kKtOk) {
      phone = Cut(adr.GetRufNummer(1), 50);
      ownerName = Cut(adr.MakeFullName(0), 512);
      email = Cut(adr.GetEMail(), 50);
      city = Cut(adr.m_Ort, 50);
      // An empty country or D becomes de. Any other value is cut to its first two characters.
      bool german = adr.m_Land.empty() || platform::quilon::Is(adr.m_Land, "D");
      country = german ? "de" : Cut(adr.m_Land, 2);
      street = Cut(adr.m_Strasse, 50);
      postalCode = Cut(adr.m_PLZ, 10);
    }
  }
  // The contact is looked up even when the address lookup failed.
  if (!m_AnsprechpartnerKey.empty()) contactName = ContactName(m_AnsprechpartnerKey);
}
