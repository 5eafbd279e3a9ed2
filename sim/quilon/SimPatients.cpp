// Patients of the simulated platform: enrolment, network and feature status,
// identification per institution, the master data the practice synchronised
// (remote patients) and patients' matching requests.
#include <nlohmann/json.hpp>

#include "SimCommands.h"
#include "SimData.h"

namespace quilonsim {
namespace {

constexpr const char* kPlatform = "host:quilon";

std::string Uid(const WireCommand& cmd) { return Any(cmd, "qlinstitutionuid"); }

// Prefers "qlpatientuid" and falls back to "qlPatientUid" when it is empty.
std::string PatientUid(const WireCommand& cmd) {
  std::string uid = Any(cmd, "qlpatientuid");
  return uid.empty() ? Any(cmd, "qlPatientUid") : uid;
}

std::optional<Row> Patient(Context& c, const std::string& uid) {
  return c.state.First("SELECT * FROM patient WHERE uid = ?", {uid});
}

// Only a known institution enrols, and only a patient with the practice's id.
void Enroll(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // An unknown institution uid is refused with code 44 before any patient lookup.
  if (!c.state.First("SELECT 1 FROM institution WHERE uid = ?", {Uid(cmd)})) {
    a.pairs = {{"error-code", "44"}, {"errormessage", "Institution unbekannt"}};
    return;
  }
  // An empty practice patient id is answered with code 6 and no message.
  if (Param(cmd, "patientid").empty()) {
    a.pairs = {{"error-code", "6"}};
    return;
  }
  // Patients are keyed by institution and practice number, so enrolling the same number again
  // returns the existing uid.
  auto row = c.state.First("SELECT * FROM patient WHERE institution = ? AND patnr = ?", {Uid(cmd), Param(cmd, "patientid")});
  // Further down the patient number is this uid without its first three characters, as many as the
  // "QP-" prefix has.
  std::string uid = row ? (*row)["uid"] : c.NewId("QP-");
  if (!row) {
    c.state.Exec("INSERT INTO patient(uid, institution, patnr, number, status) VALUES(?, ?, ?, ?, 'JOINED')",
                 {uid, Uid(cmd), Param(cmd, "patientid"), uid.substr(3)});
    // Only a newly created patient is seeded with a shared finding.
    SeedPatient(c, Uid(cmd), uid);
  }
  // INSERT OR REPLACE sets the feature to JOINED whether a row existed or not, also for an
  // existing patient.
  if (std::string feature = Param(cmd, "featureid"); !feature.empty())
    c.state.Exec("INSERT OR REPLACE INTO patientfeature(patient, featureid, status) VALUES(?, ?, 'JOINED')", {uid, feature});
  a.pairs = {{"qlpatientuid", uid}, {"qlpatientnumber", uid.substr(3)}};
}

void PatientStatus(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = Patient(c, PatientUid(cmd));
  // An unknown uid gives NOTEXISTS and a fixed info text.
  a.pairs = {{"statustype", row ? (*row)["status"] : "NOTEXISTS"},
             {"infotext", row ? "Patient " + (*row)["number"] : "Patient unbekannt"}};
}

// Identification is per institution, so a patient can be identified at one institution and not at
// another.
bool Identified(Context& c, const std::string& institution, const std::string& patient) {
  return c.state.First("SELECT 1 FROM identification WHERE institution = ? AND patient = ?", {institution, patient})
      .has_value();
}

// One "patientfeaturestatus" node: the patient's status in the feature (its
// network status without one); reading and writing need an identified patient.
SComplexCustomParam FeatureNode(Context& c, const std::string& institution, const Row& p, const std::string& feature) {
  // Without a feature the patient's network status is used; with one, the patientfeature status,
  // or NOTJOINED when there is no row.
  std::string status = p.at("status");
  if (!feature.empty()) {
    auto f = c.state.First("SELECT status FROM patientfeature WHERE patient = ? AND featureid = ? COLLATE NOCASE",
                           {p.at("uid"), feature});
    status = f ? (*f)["status"] : "NOTJOINED";
  }
  // One flag fills identified, readallowed and writeallowed; paperprintrequired is always "false".
  std::string identified = Identified(c, institution, p.at("uid")) ? "true" : "false";
  return {"patientfeaturestatus", "",
          {{"qlpatientuid", p.at("uid")}, {"featureStatus", status}, {"readallowed", identified},
           {"identified", identified}, {"writeallowed", identified}, {"paperprintrequired", "false"}}};
}

void FeatureStatusOfPatients(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::vector<Row> patients;
  // Patients named by practice number and by each "qlPatientUid" are combined, so one patient
  // named both ways yields two nodes.
  if (std::string id = Any(cmd, "patientid"); !id.empty())
    patients = c.state.Query("SELECT * FROM patient WHERE institution = ? AND patnr = ?", {Uid(cmd), id});
  // Uids that match no patient are skipped without an error.
  for (const auto& uid : AllOf(cmd, "qlPatientUid"))
    if (auto p = Patient(c, uid)) patients.push_back(*p);
  for (const auto& p : patients) a.tree.push_back(FeatureNode(c, Uid(cmd), p, Any(cmd, "featureid")));
}

void IsIdentified(Context& c, const WireCommand& cmd, WireAnswer& a) {
  a.pairs = {{"identified", Identified(c, Uid(cmd), PatientUid(cmd)) ? "true" : "false"}};
}

// A second identification is refused with the platform's code 36.
void SetIdentified(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // The patient is looked up by uid alone, whichever institution enrolled it.
  if (!Patient(c, PatientUid(cmd))) {
    a.pairs = {{"identified", "false"}, {"error-code", "40"}, {"errormessage", "Patient unbekannt"}};
    return;
  }
  // A second identification is answered identified=true with code 36 and leaves the stored row as
  // it is.
  if (Identified(c, Uid(cmd), PatientUid(cmd))) {
    a.pairs = {{"identified", "true"}, {"error-code", "36"}};
    return;
  }
  c.state.Exec("INSERT INTO identification(institution, patient) VALUES(?, ?)", {Uid(cmd), PatientUid(cmd)});
  a.pairs = {{"identified", "true"}};
}

void UndoIdentified(Context& c, const WireCommand& cmd, WireAnswer&) {
  // No pairs are set, also when there was nothing to remove.
  c.state.Exec("DELETE FROM identification WHERE institution = ? AND patient = ?", {Uid(cmd), PatientUid(cmd)});
}

void PatientInfo(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto p = Patient(c, PatientUid(cmd));
  if (!p) {
    a.pairs = {{"error-code", "40"}, {"errormessage", "Patient unbekannt"}};
    return;
  }
  // Master data are found by the patient's own institution and practice number (aisid), not by the
  // command's institution.
  auto remote = c.state.First("SELECT data FROM remotepatient WHERE institution = ? AND aisid = ?",
                              {(*p)["institution"], (*p)["patnr"]});
  // Without a remote row "{}" gives no pairs, so the answer holds only qlPatientNumber.
  a.pairs = MasterDataPairs(remote ? (*remote)["data"] : "{}");
  a.pairs.emplace_back("qlPatientNumber", (*p)["number"]);
}

void MatchingCount(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = c.state.First("SELECT COUNT(*) AS n FROM matching WHERE institution = ? AND state = 'PENDING'", {Uid(cmd)});
  a.pairs = {{"count", row ? (*row)["n"] : "0"}};
}

void MatchingRequests(Context& c, const WireCommand& cmd, WireAnswer& a) {
  for (auto& r : c.state.Query("SELECT * FROM matching WHERE institution = ? AND state = 'PENDING' ORDER BY rowid", {Uid(cmd)})) {
    CComplexCustomParamList patient;
    // The master-data pairs become children of a "patient" node inside each request, in
    // kMasterKeys order.
    for (auto& [name, value] : MasterDataPairs(r["data"])) patient.emplace_back(name, value);
    a.tree.push_back({"matchingrequest", "",
                      {{"matchingrequestid", r["id"]}, {"qlpatientuid", r["patient"]}, {"patient", "", patient},
                       {"requeststate", r["state"]}, {"context", r["context"]}}});
  }
}

// Accepting makes the requesting patient a joined patient of the institution.
void DecideMatching(Context& c, const WireCommand& cmd, WireAnswer&) {
  // The command name picks the outcome, so both commands share this handler.
  bool accept = cmd.command == "acceptMatchingRequests";
  for (const auto& uid : AllOf(cmd, "qlPatientUid")) {
    // Only PENDING rows change, so a request already decided keeps its first decision.
    c.state.Exec("UPDATE matching SET state = ? WHERE institution = ? AND patient = ? AND state = 'PENDING'",
                 {accept ? "ACCEPTED" : "REJECTED", Uid(cmd), uid});
    // INSERT OR IGNORE keeps an existing patient with this uid; a new one gets an empty practice
    // number and the part after the first '-' as number, e.g. "QP-17" gives "17", while a uid
    // without '-' is used whole because npos + 1 wraps to 0.
    if (accept)
      c.state.Exec("INSERT OR IGNORE INTO patient(uid, institution, patnr, number, status) VALUES(?, ?, '', ?, 'JOINED')",
                   {uid, Uid(cmd), uid.substr(uid.find('-') + 1)});
  }
}

const HandlerRegistrar g_patients[] = {
    {kPlatform, "enrollPatient", Enroll},
    {kPlatform, "getPatientNetworkStatus", PatientStatus},
    {kPlatform, "getFeatureStatusOfPatients", FeatureStatusOfPatients},
    {kPlatform, "isPatientIdentified", IsIdentified},
    {kPlatform, "setPatientIdentified", SetIdentified},
    {kPlatform, "undoPatientIdentified", UndoIdentified},
    {kPlatform, "getPatientInfo", PatientInfo},
    {kPlatform, "getPendingMatchingRequestCount", MatchingCount},
    {kPlatform, "getPendingMatchingRequests", MatchingRequests},
    {kPlatform, "acceptMatchingRequests", DecideMatching},
    {kPlatform, "rejectMatchingRequests", DecideMatching},
};

}  // namespace
}  // namespace quilonsim
