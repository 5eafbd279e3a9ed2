// Application numbers: assembling, reading positions, running numbers, the
// billing number of the practice and bringing a number up to date.
#include <cstdio>
#include <cstdlib>

#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/Trace.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"
#include "ebz/EplanAntragNummer.h"
#include "moxfremd/EplanAntrag.h"
#include "support/Atoi.h"

namespace {

constexpr const char* kTrace = "EBZ";
// Layout of a number: positions 0 to 8 hold the billing number, 9 to 12 YYMM, 13 and 14 the
// document code, 15 to 24 the patient, 25 to 27 the plan, and 28 and 29 the sequence.
constexpr size_t kAntragLen = 30;

// Every blank becomes "0", including blanks inside the text, not only padding.
std::string ZeroBlanks(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '0';
  return text;
}

// Leading "0" characters as blanks.
std::string LeadingZerosAsBlanks(std::string text) {
  // For example, "0000000123" becomes "       123". Zeros after the first other character stay.
  for (char& c : text) {
    if (c != '0') break;
    c = ' ';
  }
  return text;
}

bool IsDigitsOrBlanks(const std::string& text) {
  // Text made only of blanks is refused as well as empty text.
  return !text.empty() && text.find_first_not_of("0123456789 ") == std::string::npos &&
         text.find_first_not_of(' ') != std::string::npos;
}

// "YYMM" of a date "YYYYMMDD" (empty: today); empty for anything else.
std::string YYMM(const std::string& date) {
  // Only the first six characters must be numeric. For example, 20240315 gives "2403".
  const std::string d = date.empty() ? GetKtDate() : date;
  if (d.size() < 6 || !IsNumeric(d.substr(0, 6))) return {};
  return d.substr(2, 4);
}

// The two-letter code of a kind ("ZER") or of a code ("ZE"); empty for neither.
std::string DokCode(const std::string& dokArt) {
  // A message kind is first translated to its code; otherwise only the listed two-letter codes are
  // accepted as they are.
  std::string code = CEplanAntrag::DokArtFromNachrichtentyp(dokArt);
  if (!code.empty()) return code;
  for (const char* c : {"ZE", "KF", "KB", "KG", "PA", "PM", "UP", "MI"})
    if (dokArt == c) return dokArt;
  return {};
}

int LfdNr(const std::string& antrag) {
  // The last two characters as a number; -1 for a short number or a non-numeric sequence.
  if (antrag.size() < kAntragLen || !IsNumeric(antrag.substr(28, 2))) return -1;
  return support::Atoi(antrag.substr(28, 2));
}

std::string WithLfdNr(const std::string& antrag, int lfd) {
  // Sequences outside 0 to 99 give empty; for example, 7 gives "07".
  if (lfd < 0 || lfd > 99) return {};
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(lfd));
  return antrag.substr(0, 28) + buf;
}

}  // namespace

std::string CEplanAntrag::PatchKZVNr(const std::string& kzv) {
  // Some KZV codes are replaced by another; every other code passes through unchanged.
  if (kzv == "09" || kzv == "33" || kzv == "34") return "06";
  if (kzv == "01" || kzv == "03" || kzv == "05" || kzv == "07") return "02";
  return kzv;
}

std::string CEplanAntrag::FormatAbrechNummer(const CZMandant& mandant, const CZPraxis& praxis) {
  std::string kzv = Trim(praxis.m_KZV);
  // A one-digit KZV is padded to two. At most the first six digits of the client's billing number
  // are kept, with non-digits skipped and zeros added in front: KZV "6" and "12-345" give
  // "06012345".
  if (kzv.size() == 1) kzv = "0" + kzv;
  std::string digits;
  for (char c : mandant.m_AbrNr)
    if (c >= '0' && c <= '9' && digits.size() < 6) digits += c;
  return PatchKZVNr(kzv) + std::string(6 - digits.size(), '0') + digits;
}

std::string CEplanAntrag::GetAbrechnungsnummer(const std::string& lebId) {
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  praxis.m_PraxisId = dbPraxisId;
  // Each failure sets its own code: 6 for the practice, 5 for the dentist and 1 for the client.
  // Each returns empty.
  if (praxis.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "GetAbrechnungsnummer: praxis=%s", dbPraxisId.c_str());
    m_nError = 6;
    return {};
  }
  CZLeb leb(dbDatabaseRO);
  // The dentist version valid today is used, else the first record for the id by leading key.
  if (lebId.empty() || leb.GetValid(lebId, GetKtDate()) != kKtOk) {
    leb.ClearAll();
    leb.m_LebId = lebId;
    if (lebId.empty() || leb.GetByK1(kKtLeading) != kKtOk) {
      MOX_TRACE(1, kTrace, "GetAbrechnungsnummer: leb=%s", lebId.c_str());
      m_nError = 5;
      return {};
    }
  }
  CZMandant mandant(dbDatabaseRO);
  mandant.ClearAll();
  mandant.m_MdId = Trim(leb.m_MdIdK).empty() ? leb.m_MdIdP : leb.m_MdIdK;
  if (Trim(mandant.m_MdId).empty() || mandant.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "GetAbrechnungsnummer: mandant=%s", mandant.m_MdId.c_str());
    m_nError = 1;
    return {};
  }
  return FormatAbrechNummer(mandant, praxis);
}

std::string CEplanAntrag::GetNewAntragsnummer(const std::string& lebId, const std::string& date,
                                              const std::string& dokArt, const std::string& patNr,
                                              const std::string& planNr, unsigned lfdNr, bool /*bAsk*/) {
  m_nError = 0;
  const std::string pat = Trim(patNr), plan = Trim(planNr);
  const std::string yymm = YYMM(date);
  // A number carries patient and plan in fixed places and names the store
  // folder: anything but digits, or too many of them, cannot stand there.
  if (!IsDigitsOrBlanks(pat) || pat.size() > 10 || !IsDigitsOrBlanks(plan) || plan.size() > 3 ||
      DokCode(dokArt).empty() || yymm.empty() ||
      lfdNr > 99) {
    MOX_TRACE(1, kTrace, "GetNewAntragsnummer: patnr=%s plannr=%s dokart=%s date=%s", patNr.c_str(),
              planNr.c_str(), dokArt.c_str(), date.c_str());
    m_nError = 7;
    return {};
  }
  const std::string abrNr = GetAbrechnungsnummer(lebId);
  if (abrNr.empty()) return {};
  const std::string code = DokCode(dokArt);
  char lfd[8];
  // The sequence is written as two characters and any blank is then zeroed: 3 becomes " 3", then
  // "03".
  std::snprintf(lfd, sizeof lfd, "%2u", lfdNr);
  return ZeroBlanks(RightFix(abrNr, 9) + yymm + code + RightFix(pat, 10) + RightFix(plan, 3) + lfd);
}

std::string CEplanAntrag::IncrementAntragsnummer(const std::string& antrag) {
  const int lfd = LfdNr(antrag);
  // For example, 05 gives 06. Sequence 99 or a malformed number gives empty.
  return lfd < 0 ? std::string() : WithLfdNr(antrag, lfd + 1);
}

std::string CEplanAntrag::IncrementAntragsnummer(const std::string& antrag, const std::string& date) {
  const std::string yymm = YYMM(date);
  std::string out = IncrementAntragsnummer(antrag);
  if (out.empty() || yymm.empty()) return {};
  // The month at positions 9 to 12 is replaced as well; an unusable date gives empty.
  return out.replace(9, 4, yymm);
}

std::string CEplanAntrag::DecrementAntragsnummer(const std::string& antrag) {
  const int lfd = LfdNr(antrag);
  // Sequence 00 cannot be decreased and gives empty.
  return lfd < 1 ? std::string() : WithLfdNr(antrag, lfd - 1);
}

std::string CEplanAntrag::GetPatNrFromAntrag(const std::string& antrag) {
  // Ten characters from position 15 with leading zeros shown as blanks; a number shorter than 25
  // characters gives empty.
  return antrag.size() < 25 ? std::string() : LeadingZerosAsBlanks(antrag.substr(15, 10));
}

std::string CEplanAntrag::GetPlanNrFromAntrag(const std::string& antrag) {
  return antrag.size() < 28 ? std::string() : LeadingZerosAsBlanks(antrag.substr(25, 3));
}

std::string CEplanAntrag::GetDokArtFromAntrag(const std::string& antrag) {
  return antrag.size() < 15 ? std::string() : antrag.substr(13, 2);
}

std::string CEplanAntrag::GetLfdNrFromAntrag(const std::string& antrag) {
  return antrag.size() < kAntragLen ? std::string() : antrag.substr(28, 2);
}

// Sequences 61 and above count; a malformed number gives -1 and so false.
bool CEplanAntrag::IsMitteilungsNummer(const std::string& antrag) { return LfdNr(antrag) >= 61; }

std::string ebz::RenewedAntragsnummer(const std::string& antrag, const std::string& date, const std::string& abrNr) {
  // A short number, a date shorter than six characters or an empty billing number return the
  // number unchanged. Otherwise only month and billing number are replaced, and the document code,
  // patient, plan and sequence stay.
  if (antrag.size() < kAntragLen || date.size() < 6 || abrNr.empty()) return antrag;
  std::string renewed = antrag;
  renewed.replace(9, 4, date.substr(2, 4));
  renewed.replace(0, 9, ZeroBlanks(RightFix(abrNr, 9)));
  return renewed;
}
