// Order numbers built from the practice database: the practice prefix and
// the full number of a laboratory order.
#include <algorithm>
#include <cctype>

#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/Trace.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPlan.h"
#include "host/records/ZPraxis.h"
#include "labinvoice/LabRechPraefix.h"
#include "moxfremd/LabRechKZBV.h"

namespace {

// Trace category of the failed lookups below.
constexpr const char* kTrace = "LabRech";

std::string OhneBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Keeps only the ASCII digits: "12 34/5" gives "12345".
std::string NurZiffern(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// The last two characters, right-aligned in two places.
std::string Letzte2(const std::string& text) {
  return RightFix(text.size() > 2 ? text.substr(text.size() - 2) : text, 2);
}

// Plan kind of an order from the plan's kind code; empty when the code has none.
std::string PlanArt(const std::string& code) {
  // Several codes share one kind; for example, "2", "3" and "a" all give "ZE". An unknown code
  // yields empty, which makes GetAuftragsnummer fail.
  static const std::pair<const char*, const char*> kArten[] = {
      {"1", "KCH"}, {"2", "ZE"}, {"3", "ZE"},  {"a", "ZE"},  {"4", "PAR"}, {"p", "PAR"},
      {"5", "IMP"}, {"6", "KB"}, {"7", "KB"},  {"8", "KFO"}, {"9", "KFO"}, {"n", "KFO"},
      {"t", "KFO"},
  };
  for (const auto& [kz, art] : kArten)
    if (code == kz) return art;
  return {};
}

}  // namespace

// The chain is mandant address by mdId, then the practice by the mandant's PraxisId. The KZV of
// the practice, the billing number, the postcode and the practice id then go to Praefix. Each
// failed step is traced and gives an empty string.
std::string CLabRechKZBV::AuftragsnummerMandant(const std::string& mdId, bool bStrich,
                                                bool bKompakt) {
  if (mdId.empty()) {
    MOX_TRACE(1, kTrace, "CLabRechKZBV::AuftragsnummerMandant: mdid.IsEmpty");
    return {};
  }
  CZMandantAdr mandant(dbDatabaseRO);
  mandant.ClearAll();
  mandant.m_MdId = mdId;
  if (mandant.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "CLabRechKZBV::AuftragsnummerMandant: mdid=%s", mdId.c_str());
    return {};
  }
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  praxis.m_PraxisId = mandant.m_PraxisId;
  if (praxis.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "CLabRechKZBV::AuftragsnummerMandant: praxisid=%s",
              mandant.m_PraxisId.c_str());
    return {};
  }
  return labinvoice::Praefix(praxis.m_KZV, mandant.m_AbrNr, mandant.m_PLZ, mandant.m_PraxisId,
                             bStrich, bKompakt);
}

std::string labinvoice::Praefix(const std::string& a, const std::string& abrNr,
                                const std::string& c, const std::string& d, bool bStrich,
                                bool bKompakt) {
  const std::string b = NurZiffern(abrNr);
  // Compact example: abrNr "12345", c "5", d "1" with bStrich gives "45" + " 5" + " 1" + "-", and
  // after blanks become zeros this is "450501-". The whole prefix is then one field of the order
  // number.
  if (bKompakt) {
    std::string prefix = Letzte2(b) + Letzte2(c);
    if (bStrich) prefix += Letzte2(d) + "-";
    std::replace(prefix.begin(), prefix.end(), ' ', '0');
    return prefix;
  }
  // Long form, for example "06-12345-" (plus d and "-" with bStrich), with every blank removed,
  // not zero-filled.
  std::string prefix = a + "-" + b + "-";
  if (bStrich) prefix += d + "-";
  return OhneBlanks(prefix);
}

std::string CLabRechKZBV::GetAuftragsnummer(const std::string& patNr, const std::string& lfdPlan,
                                            const std::string& lfdNr) {
  CKtTraceScope trace("LabRech", __FILE__, __LINE__, "CLabRechKZBV::GetAuftragsnummer", patNr + "," + lfdPlan + "," + lfdNr);
  std::string planArt;
  std::string lebId;
  // Plan number "  0" marks a treatment block: the block comes from the order's lfdNr, and the
  // kind is always KFO.
  if (lfdPlan == "  0") {
    CZLBlock block(dbDatabaseRO);
    block.ClearAll();
    block.m_PatNr = patNr;
    block.m_LfdPlan = lfdPlan;
    block.m_LfdLBlock = APELfdNr2LfdLBlock(lfdNr);
    if (block.GetByK1() != kKtOk) {
      MOX_TRACE(1, kTrace, "CLabRechKZBV::GetAuftragsnummer: patnr=%s,lfdlblock=%s",
                patNr.c_str(), block.m_LfdLBlock.c_str());
      return trace.Return(std::string());
    }
    planArt = "KFO";
    lebId = block.m_LebId;
  } else {
    CZPlan plan(dbDatabaseRO);
    plan.ClearAll();
    plan.m_PatNr = patNr;
    plan.m_LfdPlan = lfdPlan;
    if (plan.GetByK1() != kKtOk) {
      MOX_TRACE(1, kTrace, "CLabRechKZBV::GetAuftragsnummer: patnr=%s,lfdplan=%s", patNr.c_str(),
                lfdPlan.c_str());
      return trace.Return(std::string());
    }
    planArt = PlanArt(plan.m_PlanArt);
    if (planArt.empty()) {
      MOX_TRACE(1, kTrace, "CLabRechKZBV::GetAuftragsnummer: planart=%s", plan.m_PlanArt.c_str());
      return trace.Return(std::string());
    }
    lebId = plan.m_LebId;
  }

  // The dentist's version valid today, else the first one recorded.
  CZLeb leb(dbDatabaseRO);
  // The fallback reads the first record whose key starts with lebId; an empty lebId is refused
  // instead of matching any dentist.
  if (leb.GetValid(lebId, GetKtDate()) != kKtOk) {
    leb.ClearAll();
    leb.m_LebId = lebId;
    if (lebId.empty() || leb.GetByK1(kKtLeading) != kKtOk) {
      MOX_TRACE(1, kTrace, "CLabRechKZBV::GetAuftragsnummer: lebid=%s", lebId.c_str());
      return trace.Return(std::string());
    }
  }
  // The compact prefix with the practice id makes a six-field number that TestAuftragsnummer
  // accepts.
  const std::string prefix = AuftragsnummerMandant(leb.m_MdIdK, true, true);
  if (prefix.empty()) {
    MOX_TRACE(1, kTrace, "CLabRechKZBV::GetAuftragsnummer: AuftragsnummerMandant");
    return trace.Return(std::string());
  }
  // Example: prefix "450501-", patient "123", kind "ZE", plan "  2", order "1" gives
  // "450501-123-ZE-2-1-", and then the check digit of that text is appended.
  std::string nummer = OhneBlanks(prefix + patNr + "-" + planArt + "-" + lfdPlan + "-");
  nummer = OhneBlanks(nummer + lfdNr + "-");
  return trace.Return(nummer + Pruefziffer(nummer));
}
