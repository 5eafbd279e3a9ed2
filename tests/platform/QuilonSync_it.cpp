// Remote patients, physicians and the booking configuration against the
// simulated client: who takes part, the bulk export file and the last
// synchronisation date, the batches and the retry queue, the physician and
// location nodes, the administration settings.
#include "QuilonSimFixture.h"
#include "host/Paths.h"
#include "host/quilon/DataRelay.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZPools.h"
#include "host/records/ZPraxis.h"
#include "platform/QuilonRemotePatient.h"
#include "store/Sql.h"
#include "support/Clock.h"
#include "support/CodePage.h"
#include "testkit/FakeLibraries.h"
#include "testkit/RecordingHost.h"

namespace {

using nlohmann::json;
using quilontest::Logged;
using quilontest::QuilonSimTest;

// Exported through the fake "moxinfo" library as MoxUseTimerG3. Answering 1 switches the admin
// settings to the newer calendar values.
int UseTimerG3() { return 1; }

// Adds the fake library loader to the services, so tests can offer library exports.
class QuilonSyncTest : public QuilonSimTest {
 protected:
  compat::Services MakeServices() override {
    auto services = QuilonSimTest::MakeServices();
    services.libraries = m_libraries;
    return services;
  }
  // The fixed clock and dbQuilonGlobal are process-wide and tests change them. They are reset
  // here, before the base teardown stops the client.
  void TearDown() override {
    support::SetFixedNow("");
    dbQuilonGlobal = false;
    QuilonSimTest::TearDown();
  }
  // A patient marked for the booking service unless told otherwise.
  void Patient(const std::string& patNr, const std::string& born, const std::string& tavro = "1",
               const std::string& changed = "") {
    // Patient and address records are linked by "A" plus the patient number. The first name is
    // left empty, and the export then omits firstName.
    CZPat pat;
    pat.m_PatNr = patNr, pat.m_AdrNr = "A" + patNr, pat.m_Tavro = tavro, pat.m_AendDatum = changed;
    ASSERT_EQ(pat.Write(), kKtOk);
    CZAdr adr;
    adr.m_AdrNr = "A" + patNr, adr.m_Name = "Name" + patNr, adr.m_Vorname = "", adr.m_GebDatum = born;
    ASSERT_EQ(adr.Write(), kKtOk);
  }
  // Commands() already leaves out the relay's own questions, so this only filters by command name.
  std::vector<Logged> Sent(const std::string& command) {
    std::vector<Logged> out;
    for (auto& c : Commands())
      if (c.command == command) out.push_back(c);
    return out;
  }
  // Each entry is a [name, value, ...] array. The bool comparison adds 0 or 1 per entry.
  static std::size_t Count(const json& params, const std::string& name) {
    std::size_t n = 0;
    for (const auto& p : params) n += p[0] == name;
    return n;
  }
  static std::string Value(const json& params, const std::string& name) {
    for (const auto& p : params)
      if (p[0] == name) return p[1];
    return "<none>";
  }
  // Reads the retry queue, which is parameter-pool group 309, keyed by patient number. The record
  // is cleared first so that only the group narrows the search. Keys are collected from the first
  // match until Next stops returning kKtOk.
  std::vector<std::string> Pending() {
    std::vector<std::string> keys;
    CZParPool pool(dbDatabaseRO);
    pool.ClearAll();
    pool.m_Gruppe = CZParPool::FormatGruppe(309);
    for (int rc = pool.GetByK1(kKtLeading); rc == kKtOk; rc = pool.Next()) keys.push_back(pool.m_Kuerzel);
    return keys;
  }
  // What the simulated platform holds of its remote patients: aisid -> patient JSON.
  std::map<std::string, json> Remote() {
    // Opens the client's state.db read-only. If that fails, it flags the failure and returns an
    // empty map.
    auto c = store::OpenSqlite(m_folder / "state.db", store::OpenMode::ReadOnly);
    EXPECT_TRUE(c.ok());
    std::map<std::string, json> out;
    if (!c.ok()) return out;
    auto rows = store::Query(**c, "SELECT aisid, data FROM remotepatient", {});
    for (const auto& r : *rows) out[store::ValueText(r[0])] = json::parse(store::ValueText(r[1]));
    return out;
  }

  std::shared_ptr<testkit::FakeLibraryLoader> m_libraries = std::make_shared<testkit::FakeLibraryLoader>();
};

TEST(QuilonRemotePatientRules, WhoTakesPart) {
  struct Row {
    const char* born;
    const char* tavro;
    const char* tavroStatus;
    const char* changed;
    const char* since;
    QuilonSyncStatus status;
    bool takesPart;
  } rows[] = {
      {"19800512", "1", "", "", "", eQlSyncChange, true},
      {"18691231", "1", "", "", "", eQlSyncNew, false},
      {"18691231", "1", "", "", "", eQlSyncChange, false},
      {"18691231", "1", "", "", "", eQlSyncDelete, true},
      {"21000101", "1", "", "", "", eQlSyncChange, false},
      {"21000101", "1", "", "", "", eQlSyncDelete, true},
      {"18700101", "1", "", "", "", eQlSyncNew, true},
      {"19800012", "1", "", "", "", eQlSyncNew, false},  // month 0
      {"19800500", "1", "", "", "", eQlSyncNew, false},  // day 0
      {"", "1", "", "", "", eQlSyncNew, false},
      {"19800512", "0", "", "", "", eQlSyncChange, false},
      {"19800512", "0", "", "", "", eQlSyncDelete, true},
      {"19800512", "1", "1", "", "", eQlSyncChange, false},
      {"19800512", "1", "", "", "20240601", eQlSyncChange, true},   // no change date
      {"19800512", "1", "", "20240531", "20240601", eQlSyncChange, false},
      {"19800512", "1", "", "20240601", "20240601", eQlSyncChange, true},
      {"19800512", "1", "", "20240531", "", eQlSyncChange, true},
  };
  // On failure every field of the row is printed, so the failing case can be found in the table.
  for (const auto& r : rows) {
    SPatFields pat;
    pat.m_Tavro = r.tavro, pat.m_TavroStatus = r.tavroStatus, pat.m_AendDatum = r.changed;
    EXPECT_EQ(platform::quilon::TakesPart(pat, r.born, r.status, r.since), r.takesPart)
        << r.born << " " << r.tavro << " " << r.tavroStatus << " " << r.changed << " " << r.since << " " << r.status;
  }
}

TEST_F(QuilonSyncTest, EveryOperationNeedsTheInstitution) {
  // This connector never joined, so it has no institution UID. Each operation answers code 4
  // before anything reaches the client.
  CMoxQuilon q;
  bool success = false;
  EXPECT_EQ(q.SynchronizeRemotePatients("c", "", false, false, "").m_Code, 4);
  EXPECT_EQ(q.UpdateRemotePatient("1001", eQlSyncChange).m_Code, 4);
  EXPECT_EQ(q.UpdatePhysician("1", eQlSyncChange).m_Code, 4);
  EXPECT_EQ(q.SynchronizeEsBookingConfiguration(false).m_Code, 4);
  EXPECT_EQ(q.UpdateAdminSettings().m_Code, 4);
  EXPECT_EQ(q.FinishedProcess(true, true, true, success).m_Code, 4);
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(MoxUpdateRemotePatient("1001"));
}

TEST_F(QuilonSyncTest, BulkExportSendsTheFileAndTheLastSynchronisationDate) {
  testkit::RecordingHost host;
  CMoxQuilon q = Joined();
  // The export file is written in this folder, so it has to exist first.
  std::filesystem::create_directories(Native(GetMoxTempPath()));  // the host's temporary folder, as a host has it
  // Of these four, "  1001" is trimmed, 1002 falls to the birth-date rule and 1003 to Tavro "0".
  // 1004 has a change date but no since date is given, so two patients are exported.
  Patient("  1001", "19800512");
  Patient("1002", "18691231");
  Patient("1003", "19751224", "0");
  Patient("1004", "19900101", "1", "20240105");
  // This fixed time becomes the stored last synchronisation date, 20240610.
  ASSERT_TRUE(support::SetFixedNow("20240610120000"));
  ClearLog();
  SQuilonError first = q.SynchronizeRemotePatients("Abgleich", "", true, false, "");
  ASSERT_TRUE(first.IsOK()) << first.ToString();
  auto sent = Sent("synchronizeRemotePatients");
  ASSERT_EQ(sent.size(), 1u);
  // The order is checked by position: originid, institution, allPatients, file.
  EXPECT_EQ(sent[0].params[0][0], "originid");
  EXPECT_EQ(sent[0].params[1], json({"qlinstitutionuid", q.m_InstitutionUID}));
  EXPECT_EQ(sent[0].params[2], json({"allPatients", "true"}));
  EXPECT_EQ(sent[0].params[3][0], "remotePatientFile");
  EXPECT_EQ(sent[0].params.size(), 4u);  // no date before the first export
  EXPECT_FALSE(std::filesystem::exists(std::string(sent[0].params[3][1])));  // removed after the command

  auto remote = Remote();
  ASSERT_EQ(remote.size(), 2u);
  ASSERT_TRUE(remote.count("1001"));  // leading blanks trimmed
  const json& p = remote["1001"];
  // The name keeps the padded number, while the ids are trimmed.
  EXPECT_EQ(p["lastName"], "Name  1001");
  EXPECT_EQ(p["patientId"], "1001");
  EXPECT_EQ(p["patientAisNumber"], "1001");
  EXPECT_FALSE(p.contains("firstName"));  // empty fields are left out
  EXPECT_TRUE(remote.count("1004"));

  auto progress = host.Boxes().ProgressState();
  EXPECT_EQ(progress.caption, "Abgleich");
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Exportiere Patientendaten...", support::Ansi("Übergebe Patientendaten...")}));
  // The progress counts all four patients walked, not only the two exported, and the dialog is
  // closed at the end.
  EXPECT_EQ(progress.current, 4);
  EXPECT_EQ(progress.total, 4);
  EXPECT_FALSE(progress.open);

  // The second export sends the first one's date, unless it is a full one;
  // a changed-since date leaves out patients changed before it.
  ASSERT_TRUE(support::SetFixedNow("20240611120000"));
  ClearLog();
  ASSERT_TRUE(q.SynchronizeRemotePatients("Abgleich", "", false, false, "20240601").IsOK());
  sent = Sent("synchronizeRemotePatients");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Value(sent[0].params, "lastSyncDate"), "20240610");
  // The date takes the third position, where the first export had allPatients.
  EXPECT_EQ(sent[0].params[2][0], "lastSyncDate");
  ClearLog();
  // The fourth argument asks for a full export of patient 1004 alone. No date is sent, yet this
  // export still stores today's date, 20240611, under group 11 and the practice key.
  ASSERT_TRUE(q.SynchronizeRemotePatients("Abgleich", "1004", false, true, "").IsOK());
  sent = Sent("synchronizeRemotePatients");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Value(sent[0].params, "lastSyncDate"), "<none>");
  EXPECT_EQ(Value(sent[0].params, "allPatients"), "false");
  std::string last;
  EXPECT_TRUE(CZParPool().RestoreParam(11, "lstsncdt" + q.m_PraxisKey, last));
  EXPECT_EQ(last, "20240611");

  // No patient takes part: code 26, nothing sent, the date stays.
  ClearLog();
  EXPECT_EQ(q.SynchronizeRemotePatients("Abgleich", "1002", false, false, "").m_Code, 26);
  EXPECT_TRUE(Sent("synchronizeRemotePatients").empty());
  // A failed export keeps the last date.
  ASSERT_TRUE(support::SetFixedNow("20240612120000"));
  // The fault makes the client answer this command with code 93. The connector passes the code on,
  // and the stored date keeps its value.
  Faults(R"({"synchronizeRemotePatients": {"code": 93}})");
  EXPECT_EQ(q.SynchronizeRemotePatients("Abgleich", "", false, false, "").m_Code, 93);
  EXPECT_TRUE(CZParPool().RestoreParam(11, "lstsncdt" + q.m_PraxisKey, last));
  EXPECT_EQ(last, "20240611");
}

TEST_F(QuilonSyncTest, PendingUpdatesGoOutInBatchesOfTwenty) {
  CMoxQuilon q = Joined();
  CZParPool pool;
  // Patients 2000 to 2045 are written, and 2001 to 2045 are queued with status "1", 45 entries in
  // all. Together with the given patient that makes 46, which split 20, 20 and 6.
  for (int i = 0; i < 46; ++i) {
    std::string key = std::to_string(2000 + i);
    Patient(key, "19800512");
    if (i > 0) {
      ASSERT_TRUE(pool.StoreParam(309, key, "1"));
    }
  }
  ClearLog();
  ASSERT_TRUE(q.UpdateRemotePatient("2000", eQlSyncNew).IsOK());
  auto sent = Sent("updateRemotePatients");
  ASSERT_EQ(sent.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& s : sent) {
    sizes.push_back(Count(s.params, "remotePatient"));
    EXPECT_EQ(s.params[0][0], "originid");
    EXPECT_EQ(s.params[1], json({"qlinstitutionuid", q.m_InstitutionUID}));
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 6}));
  // The given patient first, with its own status, then the queue with theirs.
  const json& first = sent[0].params[2];
  EXPECT_EQ(first[0], "remotePatient");
  EXPECT_EQ(first[2][0], json({"patientAisId", "2000"}));
  EXPECT_EQ(first[2][1], json({"syncStatus", "new"}));
  EXPECT_EQ(first[2][2], json({"acceptedNotificationType", "NONE"}));
  EXPECT_EQ(sent[0].params[3][2][1], json({"syncStatus", "change"}));
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(Remote().size(), 46u);
}

TEST_F(QuilonSyncTest, AFailedBatchKeepsTheEarlierOnesAndQueuesThePatient) {
  CMoxQuilon q = Joined();
  CZParPool pool;
  for (int i = 0; i < 46; ++i) {
    std::string key = std::to_string(2000 + i);
    Patient(key, "19800512");
    if (i > 0) {
      ASSERT_TRUE(pool.StoreParam(309, key, "1"));
    }
  }
  // "skip": 1 lets the first batch through and fails the second.
  Faults(R"({"updateRemotePatients": {"skip": 1, "code": 93}})");
  EXPECT_EQ(q.UpdateRemotePatient("2000", eQlSyncChange).m_Code, 93);
  EXPECT_EQ(Sent("updateRemotePatients").size(), 2u);
  auto pending = Pending();
  EXPECT_EQ(pending.size(), 27u);  // 45 - 19 delivered, and the given patient again
  EXPECT_NE(std::find(pending.begin(), pending.end(), "2000"), pending.end());
  EXPECT_EQ(Remote().size(), 20u);
  std::string status;
  // The given patient is queued with status "1" even though it was sent as a change.
  EXPECT_TRUE(pool.RestoreParam(309, "2000", status));
  EXPECT_EQ(status, "1");

  // The next update delivers them all.
  Faults("{}");
  ASSERT_TRUE(q.UpdateRemotePatient("2001", eQlSyncChange).IsOK());
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(Remote().size(), 46u);
}

TEST_F(QuilonSyncTest, DeleteReachesPatientsTheRulesKeepOut) {
  CMoxQuilon q = Joined();
  Patient("1869", "18691231");
  ClearLog();
  // Born 18691231, the patient is kept out of a change, and the call still succeeds with nothing
  // sent.
  ASSERT_TRUE(q.UpdateRemotePatient("1869", eQlSyncChange).IsOK());
  EXPECT_TRUE(Sent("updateRemotePatients").empty());
  // A delete is sent all the same, with status "delete".
  ASSERT_TRUE(q.UpdateRemotePatient("1869", eQlSyncDelete).IsOK());
  auto sent = Sent("updateRemotePatients");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params[2][2][1], json({"syncStatus", "delete"}));
}

class QuilonBookingTest : public QuilonSyncTest {
 protected:
  // A dentist (staff "Z1", practitioner "1" with two physician numbers) of
  // the practice's mandant, bookable online.
  void Dentist() {
    // Mandant 1 belongs to practice 1. The two CZLeb rows share LebId "1" and differ in valid-from
    // date and LANR.
    CZMandant md;
    md.m_MdId = "1", md.m_PraxisId = "1";
    ASSERT_EQ(md.Write(), kKtOk);
    CZAdr adr;
    adr.m_AdrNr = "PZ1", adr.m_Vorname = "Martina", adr.m_Name = "Keller", adr.m_Titel = "Dr.";
    ASSERT_EQ(adr.Write(), kKtOk);
    CZPersonal staff;
    staff.m_PersNr = "Z1", staff.m_AdrNr = "PZ1", staff.m_Tavro = "1";
    ASSERT_EQ(staff.Write(), kKtOk);
    for (auto [from, lanr] : {std::pair{"20150101", "123456701"}, std::pair{"20200101", "123456702"}}) {
      CZLeb leb;
      leb.m_LebId = "1", leb.m_GueltigAb = from, leb.m_PersNr = "Z1", leb.m_MdIdK = "1", leb.m_LANR = lanr;
      leb.m_Aktiv = "1", leb.m_Fachgebiet = "Oralchirurgie";
      ASSERT_EQ(leb.Write(), kKtOk);
    }
  }
  // Writes a practice with its name and its stored location id.
  void Praxis(const std::string& key, const std::string& name, const std::string& location) {
    CZPraxis praxis;
    praxis.m_PraxisId = key, praxis.m_Bezeichnung = name, praxis.m_RAVIKV3LocationId = location;
    ASSERT_EQ(praxis.Write(), kKtOk);
  }
};

TEST_F(QuilonBookingTest, PhysicianNodes) {
  CMoxQuilon q = Joined();
  q.m_PraxisKey = "1";
  Dentist();
  // Status "new" answers code 76, and an unknown practitioner number answers code 49.
  EXPECT_EQ(q.UpdatePhysician("1", eQlSyncNew).m_Code, 76);
  EXPECT_EQ(q.UpdatePhysician("9", eQlSyncChange).m_Code, 49);
  ClearLog();
  ASSERT_TRUE(q.UpdatePhysician("1", eQlSyncChange).IsOK());
  auto sent = Sent("updatePhysicians");
  ASSERT_EQ(sent.size(), 1u);
  // The node id is "PHY-" plus the staff number. The name is title, first name and surname. There
  // is one employee node per CZLeb row, in valid-from order, each catalogued as LANR89.
  json expected = json::parse(R"([["qlinstitutionuid", "U"], ["physicianIdentifier", "", [
      ["id", "PHY-Z1"], ["name", "Dr. Martina Keller"],
      ["employee", "", [["employeePhysician", "", [["physicianPublicHealthID", "123456701"], ["catalogueSystem", "LANR89"],
                                                   ["professionalGroup", "Oralchirurgie"], ["languageCode", "de"]]]]],
      ["employee", "", [["employeePhysician", "", [["physicianPublicHealthID", "123456702"], ["catalogueSystem", "LANR89"],
                                                   ["professionalGroup", "Oralchirurgie"], ["languageCode", "de"]]]]],
      ["treating", "true"]]]])");
  expected[0][1] = q.m_InstitutionUID;
  EXPECT_EQ(sent[0].params, expected);

  // Another practice's dentist is not this practice's physician.
  q.m_PraxisKey = "2";
  // Mandant 1 belongs to practice 1, so under practice key 2 the practitioner is not found.
  EXPECT_EQ(q.UpdatePhysician("1", eQlSyncChange).m_Code, 49);
}

TEST_F(QuilonBookingTest, LocationsInSystemWideMode) {
  CMoxQuilon q = Joined();
  Dentist();
  Praxis("1", "Hauptpraxis", "");
  Praxis("2", "", "LOC-2");
  // In system-wide mode each practice is sent as a location, after the physician node.
  dbQuilonGlobal = true;
  ClearLog();
  ASSERT_TRUE(q.SynchronizeEsBookingConfiguration(true).IsOK());
  auto sent = Sent("synchronizeEsBookingConfiguration");
  ASSERT_EQ(sent.size(), 1u);
  const json& p = sent[0].params;
  EXPECT_EQ(p[0], json({"qlinstitutionuid", q.m_InstitutionUID}));
  EXPECT_EQ(p[1], json({"synchronous", "true"}));
  EXPECT_EQ(p[2][0], "physicianIdentifier");
  CZPraxis main;
  main.m_PraxisId = "1";
  ASSERT_EQ(main.GetByK1(), kKtOk);
  // Practice 1 had no location id, so a 36-character id is generated and written back to its
  // record.
  EXPECT_EQ(main.m_RAVIKV3LocationId.size(), 36u);  // a new UUID, stored
  auto location = [](const std::string& id, const char* name, const char* main) {
    return json::array({"locationIdentifier", "",
                        json::array({json::array({"id", id}), json::array({"name", name}),
                                     json::array({"isMainLocation", main})})});
  };
  EXPECT_EQ(p[3], location(main.m_RAVIKV3LocationId, "Hauptpraxis", "true"));
  // Practice 2 has an empty name and is sent as "Filiale 2". Only practice 1 is marked as the main
  // location.
  EXPECT_EQ(p[4], location("LOC-2", "Filiale 2", "false"));
  EXPECT_EQ(p.size(), 5u);

  // Per practice: no locations.
  dbQuilonGlobal = false;
  q.m_PraxisKey = "1";
  ClearLog();
  ASSERT_TRUE(q.SynchronizeEsBookingConfiguration(false).IsOK());
  EXPECT_EQ(Count(Sent("synchronizeEsBookingConfiguration")[0].params, "locationIdentifier"), 0u);
}

TEST_F(QuilonBookingTest, AdminSettingsFollowTheCalendarGeneration) {
  CMoxQuilon q = Joined();
  // Reads the last updateAdminSettings sent, so no ClearLog is needed between the two calls.
  auto names = [&] {
    std::vector<std::string> out;
    auto sent = Sent("updateAdminSettings");
    for (const auto& p : sent.back().params) out.push_back(std::string(p[0]) + "=" + std::string(p[1]));
    return out;
  };
  std::vector<std::string> head = {"qlinstitutionuid=" + q.m_InstitutionUID, "allowManualPhysicianConfig=false",
                                   "disableChangeRemotePatients=true", "allowManualAppointmentTypeConfig=false",
                                   "allowManualBookableTimesConfig=false", "allowManualCalendarConfig=false",
                                   "disableCreateProUser=true"};
  std::vector<std::string> tail = {"appointmentCancellationLeadTime=1", "useCustodianScheduling=true",
                                   "askForPatientInsuranceType=true"};
  auto with = [&](std::vector<std::string> middle) {
    std::vector<std::string> all = head;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  ASSERT_TRUE(q.UpdateAdminSettings().IsOK());  // no information module: the older calendar
  EXPECT_EQ(names(), with({"leadTime=1h", "allowAppointmentCancellationDirectMode=true", "appointmentCancellationType=Hour"}));
  // Offering the MoxUseTimerG3 export switches the three middle settings to day-based values.
  m_libraries->Add("moxinfo", {{"MoxUseTimerG3", reinterpret_cast<void*>(&UseTimerG3)}});
  ASSERT_TRUE(q.UpdateAdminSettings().IsOK());
  EXPECT_EQ(names(), with({"leadTime=1d", "avoidAppointmentCancellationSynchMode=false", "appointmentCancellationType=Day"}));
  // No library handle is left open after the settings are sent.
  EXPECT_EQ(m_libraries->OpenNow(), 0);
}

TEST_F(QuilonBookingTest, FinishedProcessNamesEachProcessInOrder) {
  CMoxQuilon q = Joined();
  bool success = false;
  ClearLog();
  // Each flag adds one invokedMethod entry, always in the order join, booking configuration,
  // remote patients.
  ASSERT_TRUE(q.FinishedProcess(true, true, true, success).IsOK());
  EXPECT_TRUE(success);
  auto sent = Sent("finishedProcess");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params, json::parse(R"([["qlinstitutionuid", ")" + q.m_InstitutionUID +
                                        R"("], ["invokedMethod", "joinNetworkInstitution"],)"
                                        R"( ["invokedMethod", "synchronizeEsBookingConfiguration"],)"
                                        R"( ["invokedMethod", "synchronizeRemotePatients"]])"));
  ClearLog();
  ASSERT_TRUE(q.FinishedProcess(false, false, true, success).IsOK());
  // With only the third flag set, just the institution and one method are sent.
  EXPECT_EQ(Sent("finishedProcess")[0].params.size(), 2u);
  // The fault replaces the answer with SUCCESS "false". The call itself still succeeds, so success
  // is read from the answer, not from the return code.
  Faults(R"({"finishedProcess": {"pairs": [["SUCCESS", "false"]]}})");
  ASSERT_TRUE(q.FinishedProcess(true, false, false, success).IsOK());
  EXPECT_FALSE(success);
}

}  // namespace
