// Patient enrolment and identification against the simulated client: the
// parameters of every command in order, the keys read, and the walks across
// the institutions of one installation.
#include "QuilonSimFixture.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/PatientMasterData.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPraxis.h"

namespace {

using nlohmann::json;
using quilontest::QuilonSimTest;

// Builds the params shape the simulator logs: a JSON array of two-element [name, value] arrays in
// the given order, so a comparison checks order and repeats as well as content; Pairs({{"a",
// "1"}}) gives [["a", "1"]].
json Pairs(std::initializer_list<std::pair<std::string, std::string>> rows) {
  json out = json::array();
  for (const auto& [name, value] : rows) out.push_back({name, value});
  return out;
}

// Adds helpers that need a connector already joined to the simulated platform.
class QuilonPatientsTest : public QuilonSimTest {
 protected:
  // A patient of the practice enrolled at the connector's institution.
  std::string Enrolled(CMoxQuilon& q, const std::string& patNr) {
    // Enrols the patient and also writes a CZPat row holding the practice number, UID and number,
    // so the patient exists in the practice records as well as on the platform; EXPECT rather than
    // ASSERT lets a failed enrolment go on and return an empty UID.
    std::string uid, number;
    EXPECT_TRUE(q.EnrollPatient(patNr, eQlFeatureNone, uid, number).IsOK());
    CZPat pat;
    pat.m_PatNr = patNr, pat.m_QuilonUID = uid, pat.m_QuilonNr = number;
    EXPECT_EQ(pat.Write(), kKtOk);
    return uid;
  }
  void Practice(const std::string& key, const std::string& institutionUid) {
    // Each CZPraxis row carries an institution UID in m_QuilonDaten3; the walk tests below write
    // one row per institution of the installation this way.
    CZPraxis praxis;
    praxis.m_PraxisId = key, praxis.m_QuilonDaten3 = institutionUid;
    ASSERT_EQ(praxis.Write(), kKtOk);
  }
};

TEST_F(QuilonPatientsTest, PatientCommandsSendTheirParametersInOrder) {
  // U is the connector's own institution and O the host id; both appear in most expected parameter
  // lists.
  CMoxQuilon q = Joined();
  const std::string U = q.m_InstitutionUID, O = MoxDPGetHostId();
  std::string uid = Enrolled(q, "1001"), number, text;
  QuilonNetworkStatus status;
  bool identified = false;
  SPatientMasterData data;
  // One call per row: the command name the log must show, the call itself, and the exact parameter
  // list expected, compared with order and key case (getPatientNetworkStatus sends "qlPatientUid",
  // the identification commands "qlpatientuid").
  struct Row {
    const char* command;
    std::function<SQuilonError()> run;
    json params;
  } rows[] = {
      {"getPatientNetworkStatus", [&] { return q.GetPatientNetworkStatus(uid, status, text); },
       Pairs({{"originid", O}, {"qlinstitutionuid", U}, {"qlPatientUid", uid}, {"netid", "VOR.oVedirivo"}})},
      {"enrollPatient", [&] { return q.EnrollPatient("1002", eQlFeatureNone, text, number); },
       Pairs({{"originid", O}, {"patientid", "1002"}, {"qlinstitutionuid", U}, {"netid", "VOR.oVedirivo"}})},
      {"enrollPatient", [&] { return q.EnrollPatient("1002", eQlFeatureAppointment, text, number); },
       Pairs({{"originid", O}, {"patientid", "1002"}, {"qlinstitutionuid", U}, {"netid", "VOR.oVedirivo"},
              {"featureid", "Appointment"}})},
      // An empty institution argument means the connector's own.
      {"isPatientIdentified", [&] { return q.IsPatientIdentified(uid, "", identified); },
       Pairs({{"originid", O}, {"qlinstitutionuid", U}, {"qlpatientuid", uid}})},
      {"setPatientIdentified", [&] { return q.SetPatientIdentified("1001", uid, "", true, identified); },
       Pairs({{"originid", O}, {"qlinstitutionuid", U}, {"qlpatientuid", uid}, {"hideconsentdialog", "true"},
              {"patientid", "1001"}})},
      {"setPatientIdentified", [&] { return q.SetPatientIdentified("1001", uid, "QI-OTHER", false, identified); },
       Pairs({{"originid", O}, {"qlinstitutionuid", "QI-OTHER"}, {"qlpatientuid", uid}, {"patientid", "1001"}})},
      // Undoing sends the given institution even when it is empty.
      {"undoPatientIdentified", [&] { return q.UndoPatientIdentified(uid, ""); },
       Pairs({{"qlinstitutionuid", ""}, {"qlpatientuid", uid}})},
      {"getPatientInfo", [&] { return q.GetPatientInfo(uid, data); },
       Pairs({{"qlinstitutionuid", U}, {"qlpatientuid", uid}})},
  };
  // Clearing the log per row lets the size check prove each call sends exactly one command and
  // nothing else.
  for (const auto& row : rows) {
    ClearLog();
    EXPECT_TRUE(row.run().IsOK()) << row.command;
    auto logged = Commands();
    ASSERT_EQ(logged.size(), 1u) << row.command;
    EXPECT_EQ(logged[0].command, row.command);
    EXPECT_EQ(logged[0].params, row.params) << row.command;
  }
  // data was filled by the last row; the patient number is the UID without its first three
  // characters, so a UID "QP-1" would give "1".
  EXPECT_EQ(data.m_QlPatientNumber, uid.substr(3));
}

TEST_F(QuilonPatientsTest, EnrolmentIdentificationAndStatusRoundTrip) {
  CMoxQuilon q = Joined();
  std::string uid = Enrolled(q, "1001");
  QuilonNetworkStatus status = eQlStatusUnknown;
  std::string info;
  ASSERT_TRUE(q.GetPatientNetworkStatus(uid, status, info).IsOK());
  EXPECT_EQ(status, eQlJoined);
  bool identified = false;
  ASSERT_TRUE(q.SetPatientIdentified("1001", uid, "", false, identified).IsOK());
  EXPECT_TRUE(identified);
  // A second identification at the same institution is refused with code 36, whose display text is
  // fixed whatever text the platform sent.
  SQuilonError again = q.SetPatientIdentified("1001", uid, "", false, identified);
  EXPECT_EQ(again.m_Code, 36);
  EXPECT_EQ(again.ToString(), "Patient ist bereits identifiziert.");
  ASSERT_TRUE(q.IsPatientIdentified(uid, "", identified).IsOK());
  EXPECT_TRUE(identified);
  // Undoing at the connector's own institution, named explicitly here, clears what the
  // empty-institution set made.
  ASSERT_TRUE(q.UndoPatientIdentified(uid, q.m_InstitutionUID).IsOK());
  ASSERT_TRUE(q.IsPatientIdentified(uid, "", identified).IsOK());
  EXPECT_FALSE(identified);
  EXPECT_EQ(q.GetNumberFromPatientUid(uid), uid.substr(3));
  // An empty UID gives an empty number rather than failing.
  EXPECT_EQ(q.GetNumberFromPatientUid(""), "");

  // A lost connection is a status of its own; empty ids send nothing.
  Faults(R"({"getPatientNetworkStatus": {"code": 57}})");
  EXPECT_EQ(q.GetPatientNetworkStatus(uid, status, info).m_Code, 57);
  EXPECT_EQ(status, eQlConnectionLost);
  ClearLog();
  // With an empty UID the call succeeds without contacting the platform and reports the unknown
  // status with the text "Unbekannt".
  EXPECT_TRUE(q.GetPatientNetworkStatus("", status, info).IsOK());
  EXPECT_EQ(status, eQlStatusUnknown);
  EXPECT_EQ(info, "Unbekannt");
  EXPECT_TRUE(Commands().empty());
}

TEST_F(QuilonPatientsTest, FeatureStatusOfPatients) {
  CMoxQuilon q = Joined();
  std::string a = Enrolled(q, "4711"), b = Enrolled(q, "4712");
  CPatientFeatureStatusList list;
  // The practice's patient id wins over the UIDs: they are not sent.
  ClearLog();
  // Two UIDs are passed but only the practice id is sent, and the answer holds one entry, for the
  // patient enrolled under that id.
  ASSERT_TRUE(q.GetFeatureStatusOfPatients("4711", {a, b}, eQlFeatureNone, list).IsOK());
  auto logged = Commands();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].params.back(), json({"patientid", "4711"}));
  EXPECT_EQ(logged[0].params.dump().find("qlPatientUid"), std::string::npos);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_QlPatientUid, a);
  EXPECT_EQ(list[0].m_Status, eQlJoined);

  ClearLog();
  // Without a practice id the UIDs are sent after originid, institution, netid and featureid, one
  // qlPatientUid pair per UID in the order given.
  ASSERT_TRUE(q.GetFeatureStatusOfPatients("", {a, b}, eQlFeatureWebAccess, list).IsOK());
  logged = Commands();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].params, json::parse(R"([["originid",")" + MoxDPGetHostId() + R"("],["qlinstitutionuid",")" +
                                          q.m_InstitutionUID + R"("],["netid","VOR.oVedirivo"],["featureid","WebAccess"],)"
                                          R"(["qlPatientUid",")" + a + R"("],["qlPatientUid",")" + b + R"("]])"));
  EXPECT_EQ(list.size(), 2u);

  // Keys in any case; two records leave the single-patient output alone.
  Faults(R"({"getFeatureStatusOfPatients": {"tree": [
      {"name": "patientfeaturestatus", "children": [{"name": "QLPATIENTUID", "value": "U1"},
        {"name": "featurestatus", "value": "accepted"}, {"name": "ReadAllowed", "value": "TRUE"},
        {"name": "identified", "value": "true"}, {"name": "writeallowed", "value": "no"},
        {"name": "paperprintrequired", "value": "true"}]},
      {"name": "patientfeaturestatus", "children": [{"name": "qlpatientuid", "value": "U2"}]}]}})");
  // The list follows the answer's records, not the request: one UID asked, two records returned,
  // two entries; "TRUE" and "true" read as true, "no" as false.
  ASSERT_TRUE(q.GetFeatureStatusOfPatients("", {"U1"}, eQlFeatureNone, list).IsOK());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_QlPatientUid, "U1");
  EXPECT_EQ(list[0].m_Status, eQlAccepted);
  EXPECT_TRUE(list[0].m_ReadAllowed && list[0].m_Identified && list[0].m_PaperPrintRequired);
  EXPECT_FALSE(list[0].m_WriteAllowed);
  SPatientFeatureStatus one;
  one.m_QlPatientUid = "unchanged";
  // The single-patient call leaves its output untouched when the answer holds more than one
  // record.
  EXPECT_TRUE(q.GetFeatureStatusOfPatient("", "U1", eQlFeatureNone, one).IsOK());
  EXPECT_EQ(one.m_QlPatientUid, "unchanged");

  // Nothing to ask about: nothing is sent.
  ClearLog();
  // An empty UID list with no practice id sends nothing and still empties the list.
  EXPECT_TRUE(q.GetFeatureStatusOfPatients("", {}, eQlFeatureNone, list).IsOK());
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(Commands().empty());
}

TEST_F(QuilonPatientsTest, EnrolmentAnswerWithoutNumberKeepsTheNumber) {
  CMoxQuilon q = Joined();
  // The answer has only the UID key, written in upper case.
  Faults(R"({"enrollPatient": {"pairs": [["QLPATIENTUID", "QP-9"]]}})");
  std::string uid, number = "before";
  ASSERT_TRUE(q.EnrollPatient("1001", eQlFeatureNone, uid, number).IsOK());
  EXPECT_EQ(uid, "QP-9");
  // The number out-parameter is written only when the answer carries it, so its earlier value
  // stays.
  EXPECT_EQ(number, "before");
}

TEST_F(QuilonPatientsTest, IdentificationAcrossTheInstitutionsOfThisInstallation) {
  CMoxQuilon q = Joined();
  CMoxQuilon other;
  other.m_PraxisId = "P2";
  // A second connector under practice P2 joins and so gets an institution UID of its own.
  ASSERT_TRUE(other.JoinNetworkInstitution(eQlFeatureNone, "").IsOK());
  Practice("1", q.m_InstitutionUID);
  Practice("2", other.m_InstitutionUID);
  // "QI-THIRD" is a practice institution no connector has joined.
  Practice("3", "QI-THIRD");
  std::string uid = Enrolled(q, "1001");

  // Collects the qlinstitutionuid value of every logged command with the given name, in log order,
  // showing which institutions a walk visited.
  auto sentTo = [&](const std::string& command) {
    std::vector<std::string> out;
    for (const auto& c : Commands())
      if (c.command == command)
        for (const auto& p : c.params)
          if (p[0] == "qlinstitutionuid") out.push_back(p[1]);
    return out;
  };
  // Setting skips the connector's own institution and stops at the first
  // failure (the third institution is unknown to the platform).
  ClearLog();
  SQuilonError set = q.SetPatientIdentifiedAll("1001", uid);
  // The walk visits the practice institutions in the order written, leaving out the connector's
  // own.
  EXPECT_EQ(sentTo("setPatientIdentified"), (std::vector<std::string>{other.m_InstitutionUID, "QI-THIRD"}));
  EXPECT_TRUE(set.IsOK());  // the simulated platform identifies at any institution it is asked for
  // Every setPatientIdentified now answers error-code 17, so the walk ends after its first command
  // and returns that error.
  Faults(R"({"setPatientIdentified": {"keys": [["error-code", "17"]]}})");
  ClearLog();
  EXPECT_EQ(q.SetPatientIdentifiedAll("1001", uid).m_Code, 17);
  EXPECT_EQ(sentTo("setPatientIdentified").size(), 1u);
  // An empty fault map returns the simulator to normal answers for the steps after.
  Faults("{}");

  // Undoing includes it, and stops at the first failure too.
  ClearLog();
  EXPECT_TRUE(q.UndoPatientIdentifiedAll(uid).IsOK());
  // Undoing visits the connector's own institution first, then the others in practice order.
  EXPECT_EQ(sentTo("undoPatientIdentified"),
            (std::vector<std::string>{q.m_InstitutionUID, other.m_InstitutionUID, "QI-THIRD"}));
  // skip 1 lets the first undo through and fails the second with code 93, so two commands are sent
  // and 93 is returned.
  Faults(R"({"undoPatientIdentified": {"skip": 1, "code": 93}})");
  ClearLog();
  EXPECT_EQ(q.UndoPatientIdentifiedAll(uid).m_Code, 93);
  EXPECT_EQ(sentTo("undoPatientIdentified").size(), 2u);
  Faults("{}");

  // One installation, one institution: nothing to set elsewhere.
  dbQuilonGlobal = true;
  ClearLog();
  EXPECT_TRUE(q.SetPatientIdentifiedAll("1001", uid).IsOK());
  dbQuilonGlobal = false;
  EXPECT_TRUE(Commands().empty());
}

TEST_F(QuilonPatientsTest, IdentificationsAreCarriedOverFromTheOtherInstitution) {
  CMoxQuilon q = Joined();
  CMoxQuilon other;
  other.m_PraxisId = "P2";
  ASSERT_TRUE(other.JoinNetworkInstitution(eQlFeatureNone, "").IsOK());
  Practice("1", q.m_InstitutionUID);
  Practice("2", other.m_InstitutionUID);
  std::string identifiedThere = Enrolled(q, "1001"), notThere = Enrolled(q, "1002");
  bool identified = false;
  // The other connector identifies the patient at its own institution, the empty argument meaning
  // its own.
  ASSERT_TRUE(other.SetPatientIdentified("1001", identifiedThere, "", false, identified).IsOK());

  // Afterwards only the patient identified at the other institution counts as identified at q's.
  ASSERT_TRUE(q.SetAllPatientIdentified().IsOK());
  ASSERT_TRUE(q.IsPatientIdentified(identifiedThere, "", identified).IsOK());
  EXPECT_TRUE(identified);
  ASSERT_TRUE(q.IsPatientIdentified(notThere, "", identified).IsOK());
  EXPECT_FALSE(identified);
}

}  // namespace
