// The simulated platform client answers the patient, booking, document and
// invoice commands and the connect manager's from its state, with the keys
// the connector reads, and keeps what they store.
#include "QuilonSimFixture.h"
#include "host/quilon/DataRelay.h"
#include "support/CodePage.h"

namespace {

using nlohmann::json;
using quilontest::QuilonSimTest;

std::string Value(const CCustomParamList& answer, const std::string& name) {
  for (const auto& [n, v] : answer)
    if (n == name) return v;
  return "<none>";
}

std::string Child(const SComplexCustomParam& node, const std::string& name) {
  for (const auto& c : node.m_Children)
    if (c.m_Name == name) return c.m_Value;
  return "<none>";
}

// Each test starts with the practice already joined. The helpers wrap the three custom-function
// entry points with the relay address "host:quilon". Each helper flags a non-zero return with the
// command name but still returns the answer, so the checks that follow can see what came back.
class QuilonSimStateTest : public QuilonSimTest {
 protected:
  void SetUp() override {
    QuilonSimTest::SetUp();
    // Only the institution UID from the joined connector is kept; the connector itself is
    // discarded.
    m_uid = Joined().m_InstitutionUID;
  }
  // Flat parameters in, flat answer out. The address can be overridden for the "dppquilon"
  // commands.
  CCustomParamList Call(const std::string& command, CCustomParamList params, const char* address = "host:quilon") {
    CCustomParamList answer;
    EXPECT_EQ(MoxDPCustomfunction(address, command, params, answer), 0) << command;
    return answer;
  }
  // Tree parameters in, flat answer out. The trailing 0 is passed to the entry point unchanged.
  CCustomParamList CallTree(const std::string& command, CComplexCustomParamList params) {
    CCustomParamList answer;
    EXPECT_EQ(MoxDPCustomfunctionComplex("host:quilon", command, params, answer, 0), 0) << command;
    return answer;
  }
  // Tree parameters in, tree answer out, for the commands that answer with nodes.
  CComplexCustomParamList TreeTree(const std::string& command, CComplexCustomParamList params) {
    CComplexCustomParamList answer;
    EXPECT_EQ(MoxDPCustomfunctionComplex2("host:quilon", command, params, answer), 0) << command;
    return answer;
  }
  std::string Enroll(const std::string& patientId) {
    return Value(Call("enrollPatient", {{"patientid", patientId}, {"qlinstitutionuid", m_uid}}), "qlpatientuid");
  }
  // Set once in SetUp and sent with nearly every command, since the simulated client keys its
  // state by institution.
  std::string m_uid;
};

TEST_F(QuilonSimStateTest, PatientsAreEnrolledIdentifiedPerInstitutionAndReadBack) {
  // Enrolling the same patient id twice returns the same UID rather than a second record.
  std::string patient = Enroll("1001");
  EXPECT_EQ(Enroll("1001"), patient);
  // An empty patient id and an unknown institution are answered with an "error-code" pair (6 and
  // 44) instead of a UID.
  EXPECT_EQ(Value(Call("enrollPatient", {{"patientid", ""}, {"qlinstitutionuid", m_uid}}), "error-code"), "6");
  EXPECT_EQ(Value(Call("enrollPatient", {{"patientid", "1001"}, {"qlinstitutionuid", "QL-none"}}), "error-code"), "44");
  CCustomParamList identify = {{"qlinstitutionuid", m_uid}, {"qlpatientuid", patient}};
  // The first identification answers exactly one pair. A second call for the same patient answers
  // code 36.
  EXPECT_EQ(Call("setPatientIdentified", identify), (CCustomParamList{{"identified", "true"}}));
  EXPECT_EQ(Value(Call("setPatientIdentified", identify), "error-code"), "36");  // already identified
  // Identification is held per institution, so asking under another institution's UID reads
  // "false".
  EXPECT_EQ(Value(Call("isPatientIdentified", {{"qlinstitutionuid", "QL-OTHER"}, {"qlpatientuid", patient}}), "identified"),
            "false");
  // This command is sent the key spelled "qlPatientUid", as the test writes it.
  EXPECT_EQ(Value(Call("getPatientNetworkStatus", {{"qlinstitutionuid", m_uid}, {"qlPatientUid", patient}}), "statustype"),
            "JOINED");

  // An empty featureid, with the patient looked up by patientid rather than by UID, still yields
  // one node named "patientfeaturestatus".
  auto features = TreeTree("getFeatureStatusOfPatients", {{"qlinstitutionuid", m_uid}, {"featureid", ""}, {"patientid", "1001"}});
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0].m_Name, "patientfeaturestatus");
  EXPECT_EQ(Child(features[0], "qlpatientuid"), patient);
  EXPECT_EQ(Child(features[0], "featureStatus"), "JOINED");
  EXPECT_EQ(Child(features[0], "readallowed"), "true");
  // After identification is undone, the EsInvoice feature reads NOTJOINED. Of the two UIDs asked
  // for, only the enrolled one yields a node.
  Call("undoPatientIdentified", identify);
  features = TreeTree("getFeatureStatusOfPatients", {{"qlinstitutionuid", m_uid}, {"featureid", "EsInvoice"},
                                                     {"qlPatientUid", patient}, {"qlPatientUid", "QP-none"}});
  ASSERT_EQ(features.size(), 1u);  // an unknown UID has no record
  EXPECT_EQ(Child(features[0], "featureStatus"), "NOTJOINED");
  EXPECT_EQ(Child(features[0], "identified"), "false");

  // Master data arrives with the remote-patient update and is read back.
  SComplexCustomParam remote{"remotePatient", "",
                             {{"patientAisId", "1001"}, {"syncStatus", "change"}, {"acceptedNotificationType", "EMAIL"},
                              {"patient", "", {{"firstName", "Jörg"}, {"lastName", "Berg"}, {"city", "Kiel"}}}}};
  // The tree literal holds the UTF-8 spelling. Children[3] is the "patient" node and its child 0
  // is firstName, so this sends the ANSI form. getPatientInfo must then return exactly that form,
  // unchanged.
  remote.m_Children[3].m_Children[0].m_Value = support::Ansi("Jörg");
  CallTree("updateRemotePatients", {{"qlinstitutionuid", m_uid}, remote});
  // The stored master fields come back in the order they were sent, followed by qlPatientNumber.
  // qlPatientNumber is the UID with its first three characters cut off: a UID "QP-7" would give
  // "7".
  EXPECT_EQ(Call("getPatientInfo", {{"qlinstitutionuid", m_uid}, {"qlpatientuid", patient}}),
            (CCustomParamList{{"firstName", support::Ansi("Jörg")}, {"lastName", "Berg"}, {"city", "Kiel"},
                              {"qlPatientNumber", patient.substr(3)}}));
  // An unknown patient UID is answered with code 40.
  EXPECT_EQ(Value(Call("getPatientInfo", {{"qlinstitutionuid", m_uid}, {"qlpatientuid", "QP-none"}}), "error-code"), "40");
}

TEST_F(QuilonSimStateTest, BulkExportFileFillsTheRemotePatients) {
  std::string patient = Enroll("1002");
  auto file = m_folder / "moxc1.json";
  // The file is a JSON array of remote patients. It lists notification types as the array
  // "acceptedNotificationTypes", whereas the tree update uses a single "acceptedNotificationType"
  // child.
  testkit::WriteFileBytes(file, R"([{"patientAisId": "1002", "syncStatus": "new", "acceptedNotificationTypes": ["SMS"],
                                     "patient": {"firstName": "Lena", "postalCode": "24103"}}])");
  auto answer = Call("synchronizeRemotePatients", {{"qlinstitutionuid", m_uid}, {"allPatients", "true"},
                                                   {"remotePatientFile", file.string()}});
  // A successful bulk import answers with no pairs at all.
  EXPECT_TRUE(answer.empty());
  EXPECT_EQ(Call("getPatientInfo", {{"qlinstitutionuid", m_uid}, {"qlpatientuid", patient}}),
            (CCustomParamList{{"firstName", "Lena"}, {"postalCode", "24103"}, {"qlPatientNumber", patient.substr(3)}}));
  // Truncated JSON in the file makes the client answer code 26 instead of importing.
  testkit::WriteFileBytes(file, "[{");
  EXPECT_EQ(Value(Call("synchronizeRemotePatients", {{"qlinstitutionuid", m_uid}, {"remotePatientFile", file.string()}}),
                  "error-code"), "26");
  // finishedProcess reports success "true" for the named method "synchronizeRemotePatients"; for
  // the unrecognised name "x" it reports "false".
  EXPECT_EQ(Call("finishedProcess", {{"qlinstitutionuid", m_uid}, {"invokedMethod", "synchronizeRemotePatients"}}),
            (CCustomParamList{{"success", "true"}}));
  EXPECT_EQ(Value(Call("finishedProcess", {{"qlinstitutionuid", m_uid}, {"invokedMethod", "x"}}), "success"), "false");
}

TEST_F(QuilonSimStateTest, BookingServesTheSeededCalendar) {
  // Eight-digit dates over a range with no seeded appointments still give a JSON string, holding
  // an empty array.
  std::string from = Value(Call("getExternalAppointments", {{"qlinstitutionuid", m_uid}, {"fromDate", "20000101"},
                                                            {"toDate", "20000102"}}), "appointmentsAsJsonString");
  EXPECT_EQ(json::parse(from), json::parse(R"({"appointments": []})"));
  auto text = Value(Call("getExternalAppointments", {{"qlinstitutionuid", m_uid}, {"fromDate", "20000101000000"},
                                                     {"toDate", "29991231235959"}, {"patientExtId", "1001"},
                                                     {"locationId", "LOC-MAIN"}}), "appointmentsAsJsonString");
  // The JSON text arrives in the ANSI code page, so it is converted to UTF-8 before parsing. The
  // wide range, filtered by patient and location, matches the two seeded appointments, which come
  // back sorted by start.
  auto appointments = json::parse(support::AnsiToUtf8(text))["appointments"];
  ASSERT_EQ(appointments.size(), 2u);
  for (const auto& a : appointments) EXPECT_EQ(a["patientExtId"], "1001");
  EXPECT_LT(appointments[0]["start"].get<std::string>(), appointments[1]["start"].get<std::string>());

  // Waiting state can be set by patientExtId. An unknown appointmentId is reported through
  // "success" "false", not through an error code.
  EXPECT_EQ(Call("setWaitstateForAppointment", {{"qlinstitutionuid", m_uid}, {"patientExtId", "1002"}, {"waitingState", "1"}}),
            (CCustomParamList{{"success", "true"}}));
  EXPECT_EQ(Value(Call("setWaitstateForAppointment", {{"qlinstitutionuid", m_uid}, {"appointmentId", "APT-none"},
                                                      {"waitingState", "1"}}), "success"), "false");

  // The seeded rooms are four: the first is a waiting room, the second a treatment room, and they
  // lie at LOC-MAIN.
  auto rooms = json::parse(Value(Call("getRooms", {{"qlinstitutionuid", m_uid}}), "roomsAsJsonString"))["rooms"];
  ASSERT_EQ(rooms.size(), 4u);
  EXPECT_EQ(rooms[0]["type"], "WAITING_ROOM");
  EXPECT_EQ(rooms[1]["type"], "TREATMENT_ROOM");
  EXPECT_EQ(rooms[0]["locationId"], "LOC-MAIN");

  CComplexCustomParamList location = {{"qlinstitutionuid", m_uid},
                                      {"locationIdentifier", "", {{"id", "L2"}, {"name", "Filiale 2"}}}};
  // The first create answers nothing. Creating the same id again answers code 73.
  EXPECT_TRUE(CallTree("createLocation", location).empty());
  EXPECT_EQ(Value(CallTree("createLocation", location), "error-code"), "73");
  // The seeded LOC-MAIN comes first, with its six fields in this exact order and the street in
  // ANSI form. The newly created location follows it.
  auto locations = TreeTree("getLocations", {{"qlinstitutionuid", m_uid}});
  ASSERT_EQ(locations.size(), 2u);
  EXPECT_EQ(locations[0].m_Children,
            (CComplexCustomParamList{{"id", "LOC-MAIN"}, {"name", "Hauptpraxis"}, {"shortcut", "HP"}, {"city", "Kiel"},
                                     {"street", support::Ansi("Holstenstraße")}, {"houseNumber", "1"}}));
  EXPECT_EQ(Child(locations[1], "name"), "Filiale 2");
}

TEST_F(QuilonSimStateTest, FindingsDocumentsAndInvoicesAreKept) {
  std::string patient = Enroll("1003");
  // Enrolment itself gives the patient one finding, whose file exists on disk.
  auto findings = TreeTree("getEsFindings", {{"qlinstitutionuid", m_uid}, {"qlpatientuid", patient}, {"from", "19800101"}});
  ASSERT_EQ(findings.size(), 1u);  // shared by the patient on enrolment
  EXPECT_EQ(Child(findings[0], "description"), "Anamnesebogen");
  EXPECT_TRUE(std::filesystem::exists(Child(findings[0], "path")));
  CCustomParamList remove = {{"qlinstitutionuid", m_uid}, {"qlpatientuid", patient},
                             {"datarecordid", Child(findings[0], "datarecordid")}};
  // A finding is deleted by its datarecordid. Deleting it a second time answers code 42.
  EXPECT_TRUE(Call("deleteEsFindings", remove).empty());
  EXPECT_EQ(Value(Call("deleteEsFindings", remove), "error-code"), "42");

  auto image = m_folder / "R-1.pdf";
  testkit::WriteFileBytes(image, "%PDF-1.4");
  // The invoiceImage node points at a file. With "deleteafterrecieve" set to "true", the client
  // removes that file once received.
  CComplexCustomParamList invoice = {{"qlinstitutionuid", m_uid}, {"qlPatientUid", patient}, {"invoiceType", "DENTAL_INVOICE"},
                                     {"invoiceNumber", "R-1"}, {"invoiceDetails", "", {{"invoiceTotal", "12,50"}}},
                                     {"invoiceImage", "", {{"path", image.string()}, {"deleteafterrecieve", "true"}}}};
  EXPECT_TRUE(CallTree("uploadEsInvoice", invoice).empty());
  EXPECT_FALSE(std::filesystem::exists(image));  // received and removed at the sender
  // Uploading the same invoice number again answers code 41. The earlier upload left one dispatch
  // order.
  EXPECT_EQ(Value(CallTree("uploadEsInvoice", invoice), "error-code"), "41");
  EXPECT_EQ(Value(Call("getDispatchOrderCount", {{"qlinstitutionuid", m_uid}}), "count"), "1");
  CCustomParamList which = {{"qlinstitutionuid", m_uid}, {"qlPatientUid", patient}, {"invoiceNumber", "R-1"}};
  // An uploaded invoice reads SUBMITTED, and after cancelling it reads CANCELLED. Cancelling an
  // unknown number answers code 43.
  EXPECT_EQ(Value(Call("getEsInvoiceStatus", which), "statustype"), "SUBMITTED");
  Call("cancelEsInvoice", which);
  EXPECT_EQ(Value(Call("getEsInvoiceStatus", which), "statustype"), "CANCELLED");
  EXPECT_EQ(Value(Call("cancelEsInvoice", {{"qlinstitutionuid", m_uid}, {"qlPatientUid", patient}, {"invoiceNumber", "R-9"}}),
                  "error-code"), "43");
}

TEST_F(QuilonSimStateTest, MatchingRequestsAreDecided) {
  CCustomParamList institution = {{"qlinstitutionuid", m_uid}};
  // The simulated client starts each institution with two seeded pending requests.
  EXPECT_EQ(Value(Call("getPendingMatchingRequestCount", institution), "count"), "2");
  auto requests = TreeTree("getPendingMatchingRequests", {{"qlinstitutionuid", m_uid}});
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].m_Name, "matchingrequest");
  EXPECT_EQ(Child(requests[0], "requeststate"), "PENDING");
  // The person is looked up by position, so the patient node must stay the third child of a
  // request.
  const auto& person = requests[0].m_Children.at(2);
  ASSERT_EQ(person.m_Name, "patient");
  EXPECT_EQ(Child(person, "lastName"), "Vogt");
  std::string accepted = Child(requests[0], "qlpatientuid");
  Call("acceptMatchingRequests", {{"qlinstitutionuid", m_uid}, {"qlPatientUid", accepted}});
  Call("rejectMatchingRequests", {{"qlinstitutionuid", m_uid}, {"qlPatientUid", Child(requests[1], "qlpatientuid")}});
  // After one acceptance and one rejection nothing is pending, and the accepted patient counts as
  // JOINED.
  EXPECT_EQ(Value(Call("getPendingMatchingRequestCount", institution), "count"), "0");
  EXPECT_EQ(Value(Call("getPatientNetworkStatus", {{"qlinstitutionuid", m_uid}, {"qlPatientUid", accepted}}), "statustype"),
            "JOINED");
}

// No command of the platform, the booking plug-in or the connect manager is
// left to the unknown-command code.
TEST_F(QuilonSimStateTest, EveryCommandIsServed) {
  // Only the institution UID is sent, so each command may still fail for lack of parameters. The
  // check is only that none of them comes back as kMoxDPUnknownCommand.
  const char* const platform[] = {
      "getPatientNetworkStatus", "enrollPatient", "isPatientIdentified", "setPatientIdentified",
      "undoPatientIdentified", "getPatientInfo", "synchronizeRemotePatients", "updatePhysicians",
      "updateAdminSettings", "finishedProcess", "getExternalAppointments", "setWaitstateForAppointment", "getRooms",
      "showHealthRecord", "deleteEsFindings", "getPendingMatchingRequestCount", "acceptMatchingRequests",
      "rejectMatchingRequests", "getDispatchOrderCount", "showDispatchOrders", "cancelEsInvoice",
      "getEsInvoiceStatus", "showEsInvoiceDispatchLog", "getEsAdminUrl", "editConfiguration"};
  // The same answer list is reused across the calls, and its contents are not checked.
  CCustomParamList answer;
  for (const char* command : platform)
    EXPECT_NE(MoxDPCustomfunction("host:quilon", command, {{"qlinstitutionuid", m_uid}}, answer), kMoxDPUnknownCommand)
        << command;
  CComplexCustomParamList tree;
  // The tree-answering commands must return 0 even with nothing but the institution.
  for (const char* command : {"getFeatureStatusOfPatients", "getEsFindings", "getPendingMatchingRequests", "getLocations"})
    EXPECT_EQ(MoxDPCustomfunctionComplex2("host:quilon", command, {{"qlinstitutionuid", m_uid}}, tree), 0) << command;
  // The asynchronous call is made with null callbacks and only its return value is checked.
  EXPECT_EQ(MoxDPCustomfunctionComplexASync("host:quilon", "uploadMedicalData", {{"qlinstitutionuid", m_uid}}, nullptr,
                                            nullptr), 0);
  for (const char* command : {"updateRemotePatients", "synchronizeEsBookingConfiguration", "createLocation", "uploadEsInvoice"})
    EXPECT_EQ(MoxDPCustomfunctionComplex("host:quilon", command, {{"qlinstitutionuid", m_uid}}, answer, 0), 0) << command;
  // These commands go to the "dppquilon" address rather than the relay.
  for (const char* command : {"tavro_showDialogInfoDiary", "tavro_v3_showDialogInfoDiary", "tavro_v3_setTranfersDataState"})
    EXPECT_EQ(MoxDPCustomfunctionASync("dppquilon", command, {}, nullptr, nullptr), 0) << command;
  // A credentials file that does not exist is answered with code 2.
  EXPECT_EQ(Value(Call("tavro_reportMobileCalendarSyncCompletion", {{"credentials-pdf-file", "/nonexistent.pdf"}}, "dppquilon"),
                  "error-code"), "2");
  // The connect-manager commands are sent to "host:connect"; the last three below go to
  // "connectmanager". Every one of them must return 0 with no parameters.
  const char* const connect[] = {"logout", "assignService", "isServiceAssigned", "getCurrentLoggedInUser",
                                 "SecureMailClient.startSecureMailClient", "SecureMailClient.setConfiguration",
                                 "SecureMailClient.sendMail", "Tavro.getActivationKey", "Vantrix.register",
                                 "Vantrix.isCustomerRegistered", "Vantrix.getSetupAvailable",
                                 "Vantrix.setInstallationState", "Vantrix.pingBackend", "Vantrix.configure",
                                 "Vantrix.getPluginState"};
  for (const char* command : connect) EXPECT_EQ(MoxDPCustomfunction("host:connect", command, {}, answer), 0) << command;
  for (const char* command : {"login", "startInstance", "registerNewUser"})
    EXPECT_EQ(MoxDPCustomfunction("connectmanager", command, {}, answer), 0) << command;
}

}  // namespace
