// CMoxQuilon: the practice's physicians, its booking configuration with the
// locations, the administration settings of the booking service, and the
// report that a process has finished.
#include <map>
#include <set>

#include "compat/Guid.h"
#include "compat/Library.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPraxis.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"

using namespace platform::quilon;

namespace {

struct Person {
  // Each LANR appears once per person, with the field of the first record that named it.
  std::vector<std::pair<std::string, std::string>> numbers;  // (LANR, field)
};

// Whether a practitioner's mandant belongs to the practice.
bool OfPractice(const CZLeb& leb, const std::string& praxisKey) {
  CZMandant mandant(dbDatabaseRO);
  mandant.ClearAll();
  // The K mandant is preferred and the P mandant used only when it is empty. The practice keys are
  // compared trimmed.
  mandant.m_MdId = leb.m_MdIdK.empty() ? leb.m_MdIdP : leb.m_MdIdK;
  return mandant.GetByK1(kKtExact) == kKtOk && Trim(mandant.m_PraxisId) == Trim(praxisKey);
}

// The node of one person: its platform id, name, physician numbers and
// whether patients may book it.
SComplexCustomParam PhysicianNode(const std::string& persNr, const Person& person) {
  SComplexCustomParam node("physicianIdentifier", "");
  CZPersonalAdr staff(dbDatabaseRO);
  staff.ClearAll();
  staff.m_PersNr = persNr;
  // An unknown person still gets an id and its numbers, but an empty name and "false" for
  // treating.
  bool found = staff.GetByK1(kKtExact) == kKtOk;
  node.m_Children.emplace_back("id", MoxDPPhysicianIdFromPId(persNr));
  node.m_Children.emplace_back("name", found ? staff.MakeFullName(0) : std::string());
  for (const auto& [lanr, field] : person.numbers)
    node.m_Children.push_back({"employee",
                               "",
                               {{"employeePhysician",
                                 "",
                                 {{"physicianPublicHealthID", lanr},
                                  {"catalogueSystem", "LANR89"},
                                  {"professionalGroup", field},
                                  {"languageCode", "de"}}}}});
  // Only the value "1" marks a person as bookable.
  node.m_Children.emplace_back("treating", found && staff.m_Tavro == "1" ? "true" : "false");
  return node;
}

// The practitioner records that name a person (all, or only `onlyPerson`'s),
// of the practice unless the platform data are kept system-wide, grouped by person.
std::map<std::string, Person> Physicians(const std::string& praxisKey, const std::string& onlyPerson) {
  // Keyed by person number, so nodes are sent sorted by it.
  std::map<std::string, Person> people;
  std::map<std::string, std::set<std::string>> seen;
  CZLeb leb(dbDatabaseRO);
  leb.ClearAll();
  // The comma expression sets the person key before the K2 lookup; without a person, every record
  // is read.
  int rc = onlyPerson.empty() ? leb.GetAll() : (leb.m_PersNr = onlyPerson, leb.GetByK2(kKtExact));
  for (; rc == kKtOk; rc = leb.Next()) {
    // Records without a person and inactive ones ("0") are skipped.
    if (leb.m_PersNr.empty() || leb.m_Aktiv == "0") continue;
    if (!dbQuilonGlobal && !OfPractice(leb, praxisKey)) continue;
    // The entry is created before the LANR check, so a person without any LANR still gets a node
    // without employee children.
    Person& person = people[leb.m_PersNr];
    std::string lanr = leb.GetLANR();
    if (!lanr.empty() && seen[leb.m_PersNr].insert(lanr).second) person.numbers.emplace_back(lanr, leb.m_Fachgebiet);
  }
  return people;
}

// The host's appointment calendar of the newer generation, as its
// information module tells; no module or no function means the older one.
bool NewerCalendarInUse() {
  // A missing module or a missing function both mean the older calendar.
  compat::CLoadedLibrary info("moxinfo");
  if (!info.IsLoaded()) return false;
  auto* function = info.Proc<int()>("MoxUseTimerG3");
  return function && function() != 0;
}

}  // namespace

SQuilonError CMoxQuilon::UpdatePhysician(const std::string& lebId, QuilonSyncStatus status) {
  // Every command in this file needs the institution UID.
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  // Only a change is sent; any other status is refused.
  if (status != eQlSyncChange) return SQuilonError(76);
  CZLeb leb(dbDatabaseRO);
  leb.ClearAll();
  leb.m_LebId = lebId;
  if (leb.GetByK1(kKtLeading) != kKtOk || leb.m_PersNr.empty()) return SQuilonError(49);
  // Sends all qualifying records of that person. None, because they are inactive or belong to
  // another practice, gives the same error as an unknown record.
  auto people = Physicians(m_PraxisKey, leb.m_PersNr);
  if (people.empty()) return SQuilonError(49);
  CComplexCustomParamList tree = ToTree(Head(false, true, false));
  for (const auto& [persNr, person] : people) tree.push_back(PhysicianNode(persNr, person));
  return SendTreeFlat("updatePhysicians", tree, nullptr);
}

SQuilonError CMoxQuilon::SynchronizeEsBookingConfiguration(bool synchronous) {
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  CComplexCustomParamList tree = ToTree(Head(false, true, false));
  tree.emplace_back("synchronous", synchronous ? "true" : "false");
  for (const auto& [persNr, person] : Physicians(m_PraxisKey, {})) tree.push_back(PhysicianNode(persNr, person));
  // Locations are sent only in system-wide mode, one for each practice.
  if (dbQuilonGlobal) {
    CZPraxis praxis(dbDatabase);
    praxis.ClearAll();
    for (int rc = praxis.GetAll(); rc == kKtOk; rc = praxis.Next()) {
      // A practice without a location id gets a new GUID, stored back through the writable
      // database before sending. A failed save aborts the whole synchronization, and nothing is
      // sent.
      if (praxis.m_RAVIKV3LocationId.empty()) {
        compat::GUID guid{};
        compat::CoCreateGuid(&guid);
        std::string text = compat::GuidToString(guid);
        praxis.m_RAVIKV3LocationId = text.substr(1, text.size() - 2);  // without braces
        if (praxis.Rewrite() != kKtOk) {
          HaltE("TAVROpro", "Fehler beim Speichern der Location-ID!");
          return SQuilonError(73);
        }
      }
      // The trimmed key drives both fields: key "1" is the main location, and practice "2" without
      // a name is sent as "Filiale 2".
      std::string key = Trim(praxis.m_PraxisId);
      tree.push_back({"locationIdentifier",
                      "",
                      {{"id", praxis.m_RAVIKV3LocationId},
                       {"name", praxis.m_Bezeichnung.empty() ? "Filiale " + key : praxis.m_Bezeichnung},
                       {"isMainLocation", key == "1" ? "true" : "false"}}});
    }
  }
  return SendTreeFlat("synchronizeEsBookingConfiguration", tree, nullptr);
}

SQuilonError CMoxQuilon::UpdateAdminSettings() {
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  CCustomParamList params = Head(false, true, false);
  params.insert(params.end(), {{"allowManualPhysicianConfig", "false"},
                               {"disableChangeRemotePatients", "true"},
                               {"allowManualAppointmentTypeConfig", "false"},
                               {"allowManualBookableTimesConfig", "false"},
                               {"allowManualCalendarConfig", "false"},
                               {"disableCreateProUser", "true"}});
  // The newer calendar gets a one-day lead time counted in days; the older one gets one hour
  // counted in hours.
  if (NewerCalendarInUse())
    params.insert(params.end(), {{"leadTime", "1d"},
                                 {"avoidAppointmentCancellationSynchMode", "false"},
                                 {"appointmentCancellationType", "Day"}});
  else
    params.insert(params.end(), {{"leadTime", "1h"},
                                 {"allowAppointmentCancellationDirectMode", "true"},
                                 {"appointmentCancellationType", "Hour"}});
  params.insert(params.end(), {{"appointmentCancellationLeadTime", "1"},
                               {"useCustodianScheduling", "true"},
                               {"askForPatientInsuranceType", "true"}});
  return SendFlat("updateAdminSettings", params, nullptr);
}

// Each flag adds an "invokedMethod" entry, so several flags send the key repeatedly.
SQuilonError CMoxQuilon::FinishedProcess(bool joined, bool bookingConfiguration, bool remotePatients, bool& success) {
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  CCustomParamList params = Head(false, true, false);
  if (joined) params.emplace_back("invokedMethod", "joinNetworkInstitution");
  if (bookingConfiguration) params.emplace_back("invokedMethod", "synchronizeEsBookingConfiguration");
  if (remotePatients) params.emplace_back("invokedMethod", "synchronizeRemotePatients");
  // `success` is set only when the answer holds that key; otherwise it keeps the caller's value.
  return SendFlat("finishedProcess", params, [&](auto& key, auto& value) {
    // The comma expression stores the value and returns true, so the key is not passed to
    // GetError.
    if (Is(key, "success")) return success = Is(value, "true"), true;
    return false;
  });
}
