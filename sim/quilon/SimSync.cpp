// What the practice synchronises to the simulated platform: remote patients
// (the bulk export file and the batched updates), physicians, the booking
// configuration with its locations, the administration settings, and the
// report that such a process has finished.
#include <fstream>
#include <nlohmann/json.hpp>

#include "SimCommands.h"
#include "SimData.h"
#include "support/CodePage.h"

namespace quilonsim {
namespace {

using nlohmann::json;

// The platform key under which every handler of this file is registered.
constexpr const char* kPlatform = "host:quilon";
// 64 << 20 is 67,108,864 bytes (64 MiB). A larger export is refused with code 26 before it is
// read.
constexpr std::uintmax_t kMaxExportBytes = 64u << 20;

// The institution is looked up on a tree's first level first, then among the flat parameters.
std::string Uid(const WireCommand& cmd) { return Any(cmd, "qlinstitutionuid"); }

// Replaces any pairs already in the answer.
void Error(WireAnswer& a, const std::string& code, const std::string& message) {
  a.pairs = {{"error-code", code}, {"errormessage", message}};
}

// The status "delete" removes the patient. Any other status, empty included, inserts or replaces
// the row with the given values.
void StoreRemotePatient(Context& c, const std::string& uid, const std::string& aisId, const std::string& status,
                        const std::string& notification, const std::string& data) {
  if (status == "delete")
    c.state.Exec("DELETE FROM remotepatient WHERE institution = ? AND aisid = ?", {uid, aisId});
  else
    c.state.Exec("INSERT OR REPLACE INTO remotepatient(institution, aisid, syncstatus, notification, data) "
                 "VALUES(?, ?, ?, ?, ?)", {uid, aisId, status, notification, data});
}

// The bulk export: a JSON array of remote-patient entries in the named file.
void SynchronizeRemotePatients(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // The path is used as given, not relative to the simulator's folder.
  std::filesystem::path file = Param(cmd, "remotePatientFile");
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxExportBytes) return Error(a, "26", "Exportdatei nicht lesbar: " + file.string());
  std::ifstream in(file, std::ios::binary);
  // Parsing without exceptions turns invalid JSON into a value that is not an array, so it gets
  // the same code 26 as a non-array.
  json entries = json::parse(in, nullptr, false);
  if (!entries.is_array()) return Error(a, "26", "Exportdatei ist kein JSON-Feld");
  for (const auto& e : entries) {
    // Entries without a string patientAisId are skipped without an error.
    if (!e.is_object() || !e.contains("patientAisId") || !e["patientAisId"].is_string()) continue;
    std::string notification;
    // Only the first accepted notification type is stored. A non-string first element stores an
    // empty one.
    if (e.contains("acceptedNotificationTypes") && e["acceptedNotificationTypes"].is_array() &&
        !e["acceptedNotificationTypes"].empty())
      notification = e["acceptedNotificationTypes"][0].is_string() ? e["acceptedNotificationTypes"][0].get<std::string>() : "";
    // An entry without syncStatus is stored as "new".
    std::string status = e.value("syncStatus", std::string("new"));
    // The id is converted from UTF-8 to ANSI, the form that command values carry, so this bulk
    // export and updateRemotePatients address the same row. The patient object is kept as its JSON
    // text.
    StoreRemotePatient(c, Uid(cmd), support::Utf8ToAnsi(e["patientAisId"].get<std::string>()), status, notification,
                       e.contains("patient") && e["patient"].is_object() ? e["patient"].dump() : "{}");
  }
  // Stored only after a readable file, even when some entries were skipped.
  c.state.SetMeta("lastsync:" + Uid(cmd), Param(cmd, "lastSyncDate"));
}

void UpdateRemotePatients(Context& c, const WireCommand& cmd, WireAnswer&) {
  // Of several "patient" children the last one is used. Without one, an empty node is passed to
  // MasterDataJson.
  for (const auto* node : Nodes(cmd, "remotePatient")) {
    SComplexCustomParam patient;
    for (const auto& child : node->m_Children)
      if (child.m_Name == "patient") patient = child;
    StoreRemotePatient(c, Uid(cmd), Child(*node, "patientAisId"), Child(*node, "syncStatus"),
                       Child(*node, "acceptedNotificationType"), MasterDataJson(patient));
  }
}

void StorePhysicians(Context& c, const WireCommand& cmd) {
  // Any "treating" value other than exactly "true" is stored as "false".
  for (const auto* node : Nodes(cmd, "physicianIdentifier"))
    c.state.Exec("INSERT OR REPLACE INTO physician(institution, id, name, treating) VALUES(?, ?, ?, ?)",
                 {Uid(cmd), Child(*node, "id"), Child(*node, "name"), Child(*node, "treating") == "true" ? "true" : "false"});
}

void UpdatePhysicians(Context& c, const WireCommand& cmd, WireAnswer&) { StorePhysicians(c, cmd); }

void BookingConfiguration(Context& c, const WireCommand& cmd, WireAnswer&) {
  // The booking configuration carries physicians too, and they are stored as updatePhysicians
  // stores them.
  StorePhysicians(c, cmd);
  // The upsert updates name and main in place, unlike INSERT OR REPLACE, which would delete the
  // row and lose any other columns it has.
  for (const auto* node : Nodes(cmd, "locationIdentifier"))
    c.state.Exec("INSERT INTO location(id, institution, name, main) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(institution, id) DO UPDATE SET name = excluded.name, main = excluded.main",
                 {Child(*node, "id"), Uid(cmd), Child(*node, "name"),
                  Child(*node, "isMainLocation") == "true" ? "true" : "false"});
}

// Every flat parameter except the institution uid becomes a setting, and tree parameters are not
// read.
void AdminSettings(Context& c, const WireCommand& cmd, WireAnswer&) {
  for (const auto& [name, value] : cmd.params)
    if (name != "qlinstitutionuid")
      c.state.Exec("INSERT OR REPLACE INTO setting(institution, name, value) VALUES(?, ?, ?)", {Uid(cmd), name, value});
}

// "success" is true when every reported process is one the platform knows;
// the known ones are kept, the latest report of each.
void FinishedProcess(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // Starts true, so a report without any invokedMethod answers "true".
  bool known = true;
  // For example, ["synchronizeRemotePatients", "x"] stores the first method and answers "false".
  for (const auto& method : AllOf(cmd, "invokedMethod")) {
    bool ok = method == "joinNetworkInstitution" || method == "synchronizeEsBookingConfiguration" ||
              method == "synchronizeRemotePatients";
    if (ok) c.state.Exec("INSERT OR REPLACE INTO finished(institution, method) VALUES(?, ?)", {Uid(cmd), method});
    known = known && ok;
  }
  a.pairs = {{"success", known ? "true" : "false"}};
}

// Each entry registers a handler during static initialization, keyed by platform and command name.
const HandlerRegistrar g_sync[] = {
    {kPlatform, "synchronizeRemotePatients", SynchronizeRemotePatients},
    {kPlatform, "updateRemotePatients", UpdateRemotePatients},
    {kPlatform, "updatePhysicians", UpdatePhysicians},
    {kPlatform, "synchronizeEsBookingConfiguration", BookingConfiguration},
    {kPlatform, "updateAdminSettings", AdminSettings},
    {kPlatform, "finishedProcess", FinishedProcess},
};

}  // namespace
}  // namespace quilonsim
