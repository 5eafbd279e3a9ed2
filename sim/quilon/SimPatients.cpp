// Patients, appointments, rooms and locations, documents and invoices of the
// simulated platform: enough state for the connector's later commands to
// read back what they stored. Commands whose answer is only the error keys
// are accepted as they come.
#include <nlohmann/json.hpp>

#include "SimCommands.h"
#include "support/CodePage.h"

namespace quilonsim {
namespace {

constexpr const char* kPlatform = "host:quilon";

std::string Uid(const WireCommand& cmd) { return Param(cmd, "qlinstitutionuid"); }

// A parameter of a flat command or of the first level of a tree command.
std::string Any(const WireCommand& cmd, const std::string& name) {
  for (const auto& n : cmd.treeParams)
    if (n.m_Name == name) return n.m_Value;
  return Param(cmd, name);
}

std::string PatientUid(const WireCommand& cmd) {
  std::string uid = Any(cmd, "qlpatientuid");
  return uid.empty() ? Any(cmd, "qlPatientUid") : uid;
}

void Accept(Context&, const WireCommand&, WireAnswer&) {}

void Enroll(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = c.state.First("SELECT uid FROM patient WHERE institution = ? AND patnr = ?", {Uid(cmd), Param(cmd, "patientid")});
  std::string uid = row ? (*row)["uid"] : c.NewId("QP-");
  if (!row)
    c.state.Exec("INSERT INTO patient(uid, institution, patnr, status) VALUES(?, ?, ?, 'JOINED')",
                 {uid, Uid(cmd), Param(cmd, "patientid")});
  a.pairs = {{"qlpatientuid", uid}, {"qlpatientnumber", uid.substr(3)}};
}

void PatientStatus(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = c.state.First("SELECT status FROM patient WHERE uid = ?", {PatientUid(cmd)});
  a.pairs = {{"statustype", row ? (*row)["status"] : "NOTEXISTS"}, {"infotext", row ? "Patient bekannt" : "unbekannt"}};
}

void Identified(Context& c, const WireCommand& cmd, WireAnswer& a) {
  if (cmd.command == "setPatientIdentified")
    c.state.Exec("UPDATE patient SET status = 'IDENTIFIED' WHERE uid = ?", {PatientUid(cmd)});
  if (cmd.command == "undoPatientIdentified")
    c.state.Exec("UPDATE patient SET status = 'JOINED' WHERE uid = ?", {PatientUid(cmd)});
  auto row = c.state.First("SELECT status FROM patient WHERE uid = ?", {PatientUid(cmd)});
  if (cmd.command != "undoPatientIdentified")
    a.pairs = {{"identified", row && (*row)["status"] == "IDENTIFIED" ? "true" : "false"}};
}

void Rooms(Context& c, const WireCommand& cmd, WireAnswer& a) {
  nlohmann::json rooms = nlohmann::json::array();
  for (auto& r : c.state.Query("SELECT id, name FROM room WHERE institution = ? ORDER BY id", {Uid(cmd)}))
    rooms.push_back({{"id", support::AnsiToUtf8(r["id"])}, {"name", support::AnsiToUtf8(r["name"])}});
  a.pairs = {{"roomsAsJsonString", support::Utf8ToAnsi(rooms.dump())}};
}

void Locations(Context& c, const WireCommand& cmd, WireAnswer& a) {
  for (auto& r : c.state.Query("SELECT id, name FROM location WHERE institution = ? ORDER BY rowid", {Any(cmd, "qlinstitutionuid")}))
    a.tree.push_back({"locationIdentifier", "", {{"id", r["id"]}, {"name", r["name"]}}});
}

void CreateLocation(Context& c, const WireCommand& cmd, WireAnswer&) {
  for (const auto& n : cmd.treeParams) {
    if (n.m_Name != "locationIdentifier") continue;
    std::string id, name;
    for (const auto& k : n.m_Children) {
      if (k.m_Name == "id") id = k.m_Value;
      if (k.m_Name == "name") name = k.m_Value;
    }
    c.state.Exec("INSERT OR REPLACE INTO location(id, institution, name) VALUES(?, ?, ?)",
                 {id.empty() ? c.NewId("LOC-") : id, Any(cmd, "qlinstitutionuid"), name});
  }
}

void Findings(Context& c, const WireCommand& cmd, WireAnswer& a) {
  for (auto& r : c.state.Query("SELECT id, name FROM document WHERE patient = ? ORDER BY rowid", {PatientUid(cmd)}))
    a.tree.push_back({"document", "", {{"datarecordid", r["id"]}, {"name", r["name"]}}});
}

void UploadMedical(Context& c, const WireCommand& cmd, WireAnswer&) {
  for (const auto& n : cmd.treeParams)
    if (n.m_Name == "document")
      c.state.Exec("INSERT INTO document(id, institution, patient, name) VALUES(?, ?, ?, ?)",
                   {c.NewId("DOC-"), Any(cmd, "qlinstitutionuid"), PatientUid(cmd), n.m_Value});
}

void DeleteFinding(Context& c, const WireCommand& cmd, WireAnswer&) {
  c.state.Exec("DELETE FROM document WHERE id = ?", {Param(cmd, "datarecordid")});
}

void Invoice(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string number = Any(cmd, "invoiceNumber");
  if (cmd.command == "uploadEsInvoice")
    c.state.Exec("INSERT OR REPLACE INTO invoice(id, institution, patient, status) VALUES(?, ?, ?, 'SUBMITTED')",
                 {number, Any(cmd, "qlinstitutionuid"), PatientUid(cmd)});
  if (cmd.command == "cancelEsInvoice") c.state.Exec("UPDATE invoice SET status = 'CANCELLED' WHERE id = ?", {number});
  if (cmd.command == "getEsInvoiceStatus") {
    auto row = c.state.First("SELECT status FROM invoice WHERE id = ?", {number});
    a.pairs = {{"statustype", row ? (*row)["status"] : "NOTEXISTS"}};
  }
}

void DispatchCount(Context& c, const WireCommand& cmd, WireAnswer& a) {
  auto row = c.state.First("SELECT COUNT(*) AS n FROM invoice WHERE institution = ? AND status = 'SUBMITTED'", {Uid(cmd)});
  a.pairs = {{"count", row ? (*row)["n"] : "0"}};
}

void Zero(Context&, const WireCommand&, WireAnswer& a) { a.pairs = {{"count", "0"}}; }

const HandlerRegistrar g_patients[] = {
    {kPlatform, "enrollPatient", Enroll},
    {kPlatform, "getPatientNetworkStatus", PatientStatus},
    {kPlatform, "getFeatureStatusOfPatients", Accept},
    {kPlatform, "isPatientIdentified", Identified},
    {kPlatform, "setPatientIdentified", Identified},
    {kPlatform, "undoPatientIdentified", Identified},
    {kPlatform, "getPatientInfo", Accept},
    {kPlatform, "synchronizeRemotePatients", Accept},
    {kPlatform, "updateRemotePatients", Accept},
    {kPlatform, "updatePhysicians", Accept},
    {kPlatform, "synchronizeEsBookingConfiguration", Accept},
    {kPlatform, "updateAdminSettings", Accept},
    {kPlatform, "finishedProcess", [](Context&, const WireCommand&, WireAnswer& a) { a.pairs = {{"success", "true"}}; }},
    {kPlatform, "getExternalAppointments", Accept},
    {kPlatform, "setWaitstateForAppointment", Accept},
    {kPlatform, "getRooms", Rooms},
    {kPlatform, "getLocations", Locations},
    {kPlatform, "createLocation", CreateLocation},
    {"dppquilon", "tavro_showDialogInfoDiary", Accept},
    {"dppquilon", "tavro_v3_showDialogInfoDiary", Accept},
    {"dppquilon", "tavro_reportMobileCalendarSyncCompletion", Accept},
    {"dppquilon", "tavro_v3_setTranfersDataState", Accept},
    {kPlatform, "uploadMedicalData", UploadMedical},
    {kPlatform, "showHealthRecord", Accept},
    {kPlatform, "getEsFindings", Findings},
    {kPlatform, "deleteEsFindings", DeleteFinding},
    {kPlatform, "getPendingMatchingRequestCount", Zero},
    {kPlatform, "getPendingMatchingRequests", Accept},
    {kPlatform, "acceptMatchingRequests", Accept},
    {kPlatform, "rejectMatchingRequests", Accept},
    {kPlatform, "uploadEsInvoice", Invoice},
    {kPlatform, "getDispatchOrderCount", DispatchCount},
    {kPlatform, "showDispatchOrders", Accept},
    {kPlatform, "cancelEsInvoice", Invoice},
    {kPlatform, "getEsInvoiceStatus", Invoice},
    {kPlatform, "showEsInvoiceDispatchLog", Accept},
};

}  // namespace
}  // namespace quilonsim
