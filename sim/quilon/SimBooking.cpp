// The online booking service of the simulated platform: booked appointments
// and their waiting states, rooms, locations, and the booking plug-in's
// commands ("dppquilon").
#include <nlohmann/json.hpp>

#include "SimCommands.h"
#include "support/CodePage.h"

namespace quilonsim {
namespace {

using nlohmann::json;

// The two addresses the handlers below are registered under: the platform's booking commands and
// the plug-in's dialog commands.
constexpr const char* kPlatform = "host:quilon";
constexpr const char* kPlugin = "dppquilon";

// Every query below is limited to the institution this uid names.
std::string Uid(const WireCommand& cmd) { return Any(cmd, "qlinstitutionuid"); }
std::string Utf8(const std::string& ansi) { return support::AnsiToUtf8(ansi); }

// An empty patient list admits every patient, and an empty locationId admits every location.
bool Wanted(const Row& r, const WireCommand& cmd, const std::vector<std::string>& patients) {
  if (!patients.empty() && std::find(patients.begin(), patients.end(), r.at("patient")) == patients.end()) return false;
  std::string location = Param(cmd, "locationId");
  return location.empty() || r.at("location") == location;
}

// Appointments starting between "fromDate" and "toDate" ("YYYYMMDDhhmmss";
// a date alone counts as its whole day) of the named patients, as
// {"appointments": [...]}.
void ExternalAppointments(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::string from = Param(cmd, "fromDate"), to = Param(cmd, "toDate");
  // A bare end date is widened to its last second, so "YYYYMMDD" becomes "YYYYMMDD235959" and
  // takes in the whole day.
  if (to.size() == 8) to += "235959";
  auto patients = AllOf(cmd, "patientExtId");
  json list = json::array();
  // With no end date, the all-nines bound takes in every later start. Rows come out ordered by
  // start.
  for (auto& r : c.state.Query("SELECT * FROM appointment WHERE institution = ? AND start >= ? AND start <= ? "
                               "ORDER BY start", {Uid(cmd), from, to.empty() ? "99999999999999" : to}))
    if (Wanted(r, cmd, patients))
      list.push_back({{"id", r["id"]}, {"patientExtId", Utf8(r["patient"])}, {"start", r["start"]}, {"end", r["end"]},
                      {"locationId", Utf8(r["location"])}, {"room", Utf8(r["room"])}, {"title", Utf8(r["title"])},
                      {"waitingState", Utf8(r["waitingstate"])}});
  // Text columns were converted from ANSI to UTF-8 for the JSON, and the finished JSON goes back
  // to ANSI for the wire.
  a.pairs = {{"appointmentsAsJsonString", support::Utf8ToAnsi(json{{"appointments", list}}.dump())}};
}

// By appointment id, else the patient's next appointment; "success" tells
// whether one was found.
void Waitstate(Context& c, const WireCommand& cmd, WireAnswer& a) {
  std::optional<Row> row;
  // An appointment id wins over a patient. For a patient, the earliest-starting appointment is the
  // one updated. With neither given, nothing is found and the answer is "false".
  if (std::string id = Param(cmd, "appointmentId"); !id.empty())
    row = c.state.First("SELECT id FROM appointment WHERE institution = ? AND id = ?", {Uid(cmd), id});
  else if (std::string patient = Param(cmd, "patientExtId"); !patient.empty())
    row = c.state.First("SELECT id FROM appointment WHERE institution = ? AND patient = ? ORDER BY start", {Uid(cmd), patient});
  // Both waiting state and waiting list are overwritten with whatever the command carries.
  if (row)
    c.state.Exec("UPDATE appointment SET waitingstate = ?, waitinglist = ? WHERE id = ?",
                 {Param(cmd, "waitingState"), Param(cmd, "waitingList"), (*row)["id"]});
  a.pairs = {{"success", row ? "true" : "false"}};
}

void Rooms(Context& c, const WireCommand& cmd, WireAnswer& a) {
  json rooms = json::array();
  // Rows come back in insertion order; type is passed as stored, without conversion.
  for (auto& r : c.state.Query("SELECT * FROM room WHERE institution = ? ORDER BY rowid", {Uid(cmd)}))
    rooms.push_back({{"id", Utf8(r["id"])}, {"name", Utf8(r["name"])}, {"type", r["type"]}, {"locationId", Utf8(r["location"])}});
  a.pairs = {{"roomsAsJsonString", support::Utf8ToAnsi(json{{"rooms", rooms}}.dump())}};
}

void Locations(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // Answered as a tree, one locationIdentifier node per location, with values passed unconverted.
  for (auto& r : c.state.Query("SELECT * FROM location WHERE institution = ? ORDER BY rowid", {Uid(cmd)}))
    a.tree.push_back({"locationIdentifier", "",
                      {{"id", r["id"]}, {"name", r["name"]}, {"shortcut", r["shortcut"]}, {"city", r["city"]},
                       {"street", r["street"]}, {"houseNumber", r["housenumber"]}}});
}

void CreateLocation(Context& c, const WireCommand& cmd, WireAnswer& a) {
  // A duplicate id ends the command with code 73. Locations inserted for earlier nodes stay,
  // because the dispatcher commits after the handler in either case.
  for (const auto* node : Nodes(cmd, "locationIdentifier")) {
    std::string id = Child(*node, "id");
    if (c.state.First("SELECT 1 FROM location WHERE institution = ? AND id = ?", {Uid(cmd), id})) {
      a.pairs = {{"error-code", "73"}, {"errormessage", "Location-ID bereits vergeben: " + id}};
      return;
    }
    // A node without an id gets a generated "LOC-" id. The main flag is stored as exactly "true"
    // or "false".
    c.state.Exec("INSERT INTO location(id, institution, name, main) VALUES(?, ?, ?, ?)",
                 {id.empty() ? c.NewId("LOC-") : id, Uid(cmd), Child(*node, "name"),
                  Child(*node, "isMainLocation") == "true" ? "true" : "false"});
  }
}

// Acknowledges the command with an empty answer.
void Accept(Context&, const WireCommand&, WireAnswer&) {}

// The credentials file the calendar app was set up with must exist.
void CalendarSynced(Context&, const WireCommand& cmd, WireAnswer& a) {
  std::error_code ec;
  // A missing path, a folder or a failed check all count as absent; ec keeps the check from
  // throwing.
  if (!std::filesystem::is_regular_file(std::filesystem::path(Param(cmd, "credentials-pdf-file")), ec))
    a.pairs = {{"error-code", "2"}, {"errormessage", "Zugangsdaten-Datei fehlt"}};
}

// Constructing these statically adds each entry to the dispatcher's map before main runs.
const HandlerRegistrar g_booking[] = {
    {kPlatform, "getExternalAppointments", ExternalAppointments},
    {kPlatform, "setWaitstateForAppointment", Waitstate},
    {kPlatform, "getRooms", Rooms},
    {kPlatform, "getLocations", Locations},
    {kPlatform, "createLocation", CreateLocation},
    {kPlugin, "tavro_showDialogInfoDiary", Accept},
    {kPlugin, "tavro_v3_showDialogInfoDiary", Accept},
    {kPlugin, "tavro_reportMobileCalendarSyncCompletion", CalendarSynced},
    {kPlugin, "tavro_v3_setTranfersDataState", Accept},
};

}  // namespace
}  // namespace quilonsim
