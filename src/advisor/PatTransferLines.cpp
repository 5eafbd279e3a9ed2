/*
 * Flattens a CPatTransfer into ordered name/value pairs. The imported flag and person members come
 * first, then the first head under plain names. The second head follows with "1" appended to each
 * name.
 */
#include "advisor/PatTransferLines.h"

#include "moxfremd/PatTransfer.h"

namespace advisor {
namespace {

// Each plan item becomes its own pair, so a head with no items yields no plan line. Example: key 3
// with text "a" in the second head gives ("plan1", "3,a").
void AddHead(std::vector<std::pair<std::string, std::string>>& out, const SOvPlanHead& head, const std::string& n) {
  out.emplace_back("befundok" + n, head.m_BefundOK);
  out.emplace_back("befunduk" + n, head.m_BefundUK);
  for (const auto& [key, text] : head.m_Plan) out.emplace_back("plan" + n, std::to_string(key) + "," + text);
  out.emplace_back("metall" + n, std::to_string(head.m_Metall));
  out.emplace_back("stiftok" + n, head.m_StiftOK);
  out.emplace_back("stiftuk" + n, head.m_StiftUK);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TransferLines(const CPatTransfer& t) {
  std::vector<std::pair<std::string, std::string>> out = {
      {"imported", t.imported ? "true" : "false"},
      {"pvspatnr", t.pvspatnr}, {"street", t.street}, {"zipcode", t.zipcode}, {"city", t.city},
      {"firstname", t.firstname}, {"lastname", t.lastname}, {"dateofbirth", t.dateofbirth},
      {"salutation", t.salutation}, {"title", t.title}, {"sex", t.sex}, {"nameaffix", t.nameaffix}};
  AddHead(out, t.plandata.m_Head, "");
  AddHead(out, t.plandata.m_Head1, "1");
  return out;
}

}  // namespace advisor
