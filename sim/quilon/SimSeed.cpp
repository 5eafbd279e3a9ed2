/*
 * Writes the demo data of a new institution and a new patient into the state, and converts patient
 * master data between the stored JSON and answer pairs. SeedInstitution adds a main location, then
 * rooms and appointments that refer to it, then two pending matching requests whose data are JSON
 * objects built by Person. SeedPatient writes a text file into the findings folder and a document
 * row shared by the patient. Stamp gives local "YYYYMMDDhhmmss" times relative to today. Texts
 * stored in rows pass through Utf8ToAnsi, while the JSON stays UTF-8 until MasterDataPairs
 * converts it.
 */
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "SimData.h"
#include "support/CodePage.h"

namespace quilonsim {
namespace {

using nlohmann::json;

// The master-data keys the practice reads back (getPatientInfo, matching requests).
const char* const kMasterKeys[] = {"firstName", "lastName", "dayOfBirth", "streetName", "streetFlatNumber",
                                   "postalCode", "city", "emailAddress"};

// Every person gets the same postal code and no emailAddress, so that key never appears among
// their pairs.
json Person(const char* first, const char* last, const char* born, const char* street, const char* number,
            const char* city) {
  return {{"firstName", first}, {"lastName", last},   {"dayOfBirth", born}, {"streetName", street},
          {"streetFlatNumber", number}, {"postalCode", "24103"}, {"city", city}};
}

void SeedRooms(Context& c, const std::string& uid, const std::string& location) {
  const char* const rooms[][2] = {{"Wartezimmer", "WAITING_ROOM"},
                                  {"Behandlungszimmer 1", "TREATMENT_ROOM"},
                                  {"Behandlungszimmer 2", "TREATMENT_ROOM"},
                                  {"Labor", "LABORATORY"}};
  // Each room gets a fresh ROOM- id and the given location id.
  for (const auto& [name, type] : rooms)
    c.state.Exec("INSERT INTO room(id, institution, name, type, location) VALUES(?, ?, ?, ?, ?)",
                 {c.NewId("ROOM-"), uid, name, type, location});
}

void SeedAppointments(Context& c, const std::string& uid, const std::string& location) {
  struct {
    const char* patient;
    int days, hour, minute;
    const char* title;
  } const appointments[] = {{"1001", 1, 9, 0, "Kontrolle"},
                            {"1002", 1, 10, 30, "Professionelle Zahnreinigung"},
                            {"1001", 14, 8, 15, "Füllung"},
                            {"1003", 2, 14, 0, "Beratung"}};
  // Each appointment ends one hour after its start, in Behandlungszimmer 1; the patient fields are
  // practice numbers kept as text.
  for (const auto& a : appointments)
    c.state.Exec("INSERT INTO appointment(id, institution, patient, start, end, location, room, title) "
                 "VALUES(?, ?, ?, ?, ?, ?, 'Behandlungszimmer 1', ?)",
                 {c.NewId("APT-"), uid, a.patient, Stamp(a.days, a.hour, a.minute), Stamp(a.days, a.hour + 1, a.minute),
                  location, support::Utf8ToAnsi(a.title)});
}

void SeedMatching(Context& c, const std::string& uid) {
  const json people[] = {Person("Lena", "Vogt", "19870412", "Holtenauer Straße", "12", "Kiel"),
                         Person("Jonas", "Brandt", "19920203", "Feldstraße", "7a", "Kiel")};
  // Each request gets a fresh QP- uid that no patient row has yet; accepting it creates the
  // patient under that uid.
  for (const auto& person : people)
    c.state.Exec("INSERT INTO matching(id, institution, patient, data, state, context) VALUES(?, ?, ?, ?, 'PENDING', ?)",
                 {c.NewId("MR-"), uid, c.NewId("QP-"), person.dump(), "Online-Terminbuchung"});
}

}  // namespace

std::string Stamp(int days, int hour, int minute) {
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  // tm_isdst = -1 lets mktime work out daylight saving, and mktime normalises out-of-range fields,
  // e.g. 14 days that pass a month end or hour 24 rolling into the next day.
  day.tm_mday += days, day.tm_hour = hour, day.tm_min = minute, day.tm_sec = 0, day.tm_isdst = -1;
  std::time_t at = std::mktime(&day);
  // Converting the normalised time back refills the fields strftime prints.
  localtime_r(&at, &day);
  // The fourteen digits plus the terminating null fit in 16 bytes.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &day);
  return text;
}

void SeedInstitution(Context& c, const std::string& uid) {
  // Every institution uses the same location id; the key (institution, id) of location keeps them
  // apart.
  const std::string location = "LOC-MAIN";
  c.state.Exec("INSERT INTO location(id, institution, name, shortcut, city, street, housenumber, main) "
               "VALUES(?, ?, 'Hauptpraxis', 'HP', 'Kiel', ?, '1', 'true')",
               {location, uid, support::Utf8ToAnsi("Holstenstraße")});
  SeedRooms(c, uid, location);
  SeedAppointments(c, uid, location);
  SeedMatching(c, uid);
}

void SeedPatient(Context& c, const std::string& institution, const std::string& patient) {
  std::filesystem::path file = c.folder / "findings" / (patient + "-Anamnesebogen.txt");
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // The file is rewritten on every call, and a failure to write it is not reported.
  std::ofstream(file) << "Anamnesebogen, ausgefüllt in der Patienten-App\n";
  // Dated today at 08:00 with sharedby 'patient' and a fresh DR- datarecordid, so getEsFindings
  // lists it and deleteEsFindings can remove it by that id.
  c.state.Exec("INSERT INTO document(id, institution, patient, name, description, comment, date, path, datarecordid, "
               "sharedby) VALUES(?, ?, ?, 'Anamnesebogen.txt', 'Anamnesebogen', '', ?, ?, ?, 'patient')",
               {c.NewId("DOC-"), institution, patient, Stamp(0, 8, 0), file.string(), c.NewId("DR-")});
}

CCustomParamList MasterDataPairs(const std::string& text) {
  // Parsing without exceptions turns invalid text into a discarded value, which is not an object,
  // so the result is empty.
  json data = json::parse(text, nullptr, false);
  CCustomParamList pairs;
  if (!data.is_object()) return pairs;
  // Only keys of kMasterKeys with string values are taken, in that order, each converted to ANSI.
  for (const char* key : kMasterKeys)
    if (data.contains(key) && data[key].is_string()) pairs.emplace_back(key, support::Utf8ToAnsi(data[key].get<std::string>()));
  return pairs;
}

std::string MasterDataJson(const SComplexCustomParam& patient) {
  json data = json::object();
  // Children with empty values are left out; a name repeated among the children keeps its last
  // value.
  for (const auto& child : patient.m_Children)
    if (!child.m_Value.empty()) data[support::AnsiToUtf8(child.m_Name)] = support::AnsiToUtf8(child.m_Value);
  return data.dump();
}

}  // namespace quilonsim
