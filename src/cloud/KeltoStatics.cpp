// CKeltoConnect: the static members (product, customer id, sender look-up).
#include "host/records/ZAdr.h"
#include "host/records/ZPools.h"
#include "moxfremd/KeltoConnect.h"

namespace {

// ParPool key, in slot 0, that both VantrixSetCustomerId and VantrixGetCustomerId use, so the two
// must stay in step.
constexpr const char* kCustomerIdKey = "vntrxcuid";

// The success result of RestoreParam is not checked, so callers get `value` as RestoreParam left
// it; it starts empty.
std::string PoolValue(const std::string& key) {
  CZParPool pool;
  std::string value;
  pool.RestoreParam(0, key, value);
  return value;
}

}  // namespace

std::string CKeltoConnect::VantrixProductname() { return "Kelto Mox Practice Suite"; }
std::string CKeltoConnect::VantrixProductversion() { return "2.95.2"; }

bool CKeltoConnect::VantrixSetCustomerId(const std::string& customerId) {
  CZParPool pool;
  return pool.StoreParam(0, kCustomerIdKey, customerId);
}

std::string CKeltoConnect::VantrixGetCustomerId() { return PoolValue(kCustomerIdKey); }

// Only lowercase "m" and "f" map; "M", an empty string or anything else gives an empty string.
std::string CKeltoConnect::SexToGender(const std::string& sex) {
  if (sex == "m") return "MALE";
  if (sex == "f") return "FEMALE";
  return {};
}

// Fails only when the address has no e-mail. The id and user name come from ParPool keys built
// from a prefix and m_AdrNr, so address number "17" reads "kltid17" and "kltusr17".
bool CKeltoConnect::DoGetSender(const CZAdr& address, SKeltoSender& sender) {
  if (address.m_EMail.empty()) return false;
  sender.m_EMail = address.m_EMail;
  sender.m_KeltoId = PoolValue("kltid" + address.m_AdrNr);
  sender.m_UserName = PoolValue("kltusr" + address.m_AdrNr);
  sender.m_FirstName = address.m_Vorname;
  sender.m_LastName = address.m_Name;
  sender.m_Title = address.m_Titel;
  sender.m_Gender = SexToGender(address.m_Geschlecht);
  sender.m_Profession = address.m_Beruf;
  // m_Name2 is used when set, else the sender's name falls back to m_Name.
  sender.m_Name = address.m_Name2.empty() ? address.m_Name : address.m_Name2;
  return true;
}
