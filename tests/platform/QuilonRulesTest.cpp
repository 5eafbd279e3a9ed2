// The channel's rules without a client: answer error keys, the error record's
// texts, status and feature words, status images, the wire format's reader on
// answers it must refuse, the client's proof, and the connector's threads and
// waits where no client is needed.
#include <gtest/gtest.h>
#include <pthread.h>

#include <optional>

#include "compat/Process.h"
#include "compat/Registry.h"
#include "compat/Services.h"
#include "host/quilon/ChannelProof.h"
#include "host/quilon/DataRelay.h"
#include "host/quilon/QuilonClient.h"
#include "host/quilon/PatientMasterData.h"
#include "host/quilon/QuilonWire.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"
#include "testkit/PracticeDb.h"
#include "testkit/TestRoot.h"

namespace {

using host::quilon::DecodeAnswer;
using host::quilon::ParseChannel;

// GetError maps one answer key, matched without regard to case, onto the record: code keys set
// m_Code, message and string keys set m_Text, errorcontext sets m_Context, and other keys such as
// statustype change nothing.
TEST(QuilonError, AnswerKeysSetTheRecordIgnoringCase) {
  struct Row {
    const char* key;
    const char* value;
    std::int32_t code;
    const char* text;
    const char* context;
  } rows[] = {
      {"ERROR-CODE", "17", 17, "", ""},       {"moduleErrorCode", "-5", -5, "", ""},
      {"errormessage", "kaputt", 0, "kaputt", ""}, {"Error-String", "weg", 0, "weg", ""},
      {"errorcontext", "ctx", 0, "", "ctx"},  {"statustype", "JOINED", 0, "", ""},
      {"error-code", "x7", -1, "", ""},  // not a number: still an error, never success
  };
  for (const auto& r : rows) {
    SQuilonError error;
    // A fresh record per row means only that row's key can have set a field.
    CMoxQuilon::GetError(SCustomParam{r.key, r.value}, error);
    EXPECT_EQ(error.m_Code, r.code) << r.key;
    EXPECT_EQ(error.m_Text, r.text) << r.key;
    EXPECT_EQ(error.m_Context, r.context) << r.key;
  }
  SQuilonError fromNode;
  // A tree node's name and value go through the same mapping.
  CMoxQuilon::GetError(SComplexCustomParam("Error-Code", "23"), fromNode);
  EXPECT_EQ(fromNode.m_Code, 23);
}

TEST(QuilonError, IsOkOnlyForCodeZeroAndAnOkText) {
  // Code 0 counts as success only with an empty text or one of the ok wordings; any other text or
  // any non-zero code is a failure.
  for (const char* text : {"", "OK", "kein fehler", "No Error"}) EXPECT_TRUE(SQuilonError(0, text).IsOK()) << text;
  EXPECT_FALSE(SQuilonError(0, "Fehler").IsOK());
  EXPECT_FALSE(SQuilonError(1, "").IsOK());
  // Code 3 marks a cancel by the user.
  EXPECT_TRUE(SQuilonError(3, "").IsUserCanceled());
}

TEST(QuilonError, FixedTextsAndDisplayText) {
  // Codes 4 and 6 replace whatever text is given with a fixed one.
  EXPECT_EQ(SQuilonError(4, "egal").m_Text, "Fehlende Institutions-ID!");
  EXPECT_EQ(SQuilonError(6, "egal").m_Text, "Fehlende Patienten-ID!");
  // ToString prefixes a negative code with a name and the number, shows codes 3 and 15 as the bare
  // text, 36 as a fixed text, and any other code as "Fehler Nr. n" followed by a blank line and
  // the text.
  EXPECT_EQ(SQuilonError(-5, "Text").ToString(), "Kelto Pellar-Fehler Nr. -5:\n\nText");
  EXPECT_EQ(SQuilonError(3, "Abbruch").ToString(), "Abbruch");
  EXPECT_EQ(SQuilonError(15, "x").ToString(), "x");
  EXPECT_EQ(SQuilonError(36, "egal").ToString(), "Patient ist bereits identifiziert.");
  EXPECT_EQ(SQuilonError(12, "Text").ToString(), "Fehler Nr. 12:\n\nText");
  // A transport error keeps the transport code and takes its text from MoxDPError, which is never
  // empty for a timeout.
  SQuilonError transport = SQuilonError::DocPortalError(kMoxDPTimeout);
  EXPECT_EQ(transport.m_Code, kMoxDPTimeout);
  EXPECT_EQ(transport.m_Text, MoxDPError(kMoxDPTimeout));
  EXPECT_FALSE(transport.m_Text.empty());
}

TEST(QuilonWords, StatusAndFeatureDecodeIgnoringCase) {
  // Status words must match whole: "JOINEDX" and the empty word give the unknown status.
  EXPECT_EQ(CMoxQuilon::DecodeStatusType("joined"), eQlJoined);
  EXPECT_EQ(CMoxQuilon::DecodeStatusType("CANCELLED"), eQlCancelled);
  EXPECT_EQ(CMoxQuilon::DecodeStatusType("connectionLost"), eQlConnectionLost);
  EXPECT_EQ(CMoxQuilon::DecodeStatusType(""), eQlStatusUnknown);
  EXPECT_EQ(CMoxQuilon::DecodeStatusType("JOINEDX"), eQlStatusUnknown);
  EXPECT_EQ(CMoxQuilon::DecodeFeatureId("WebAccess"), eQlFeatureWebAccess);
  EXPECT_EQ(CMoxQuilon::DecodeFeatureId("tavro_pro_cloud"), eQlFeatureTavroProCloud);
  EXPECT_EQ(CMoxQuilon::DecodeFeatureId("Chat"), eQlFeatureUnknown);
  EXPECT_EQ(CMoxQuilon::DecodeFeatureId(""), eQlFeatureUnknown);
  // The empty name for eQlFeatureNone is why an enrolment without a feature sends no featureid
  // pair.
  EXPECT_STREQ(CMoxQuilon::FeatureName(eQlFeatureNone), "");
  EXPECT_STREQ(CMoxQuilon::FeatureName(eQlFeatureEsInvoice), "EsInvoice");
}

TEST(QuilonImages, NamesAndIdsByStatus) {
  // Image names and bitmap ids are pinned per status; the second argument picks a variant,
  // "EservGruen16" rather than another name for a joined status.
  EXPECT_STREQ(CMoxQuilon::GetStatusImage(eQlJoinedWithRequests, false), "EservNot16");
  EXPECT_STREQ(CMoxQuilon::GetStatusImage(eQlJoined, true), "EservGruen16");
  EXPECT_STREQ(CMoxQuilon::GetStatusImage(eQlSubmitted, false), "EservGelb");
  EXPECT_STREQ(CMoxQuilon::GetStatusImage(eQlEnded, false), "EservGrau");
  EXPECT_EQ(CMoxQuilon::GetStatusBitmap(eQlJoinedWithRequests, true), 660);
  EXPECT_EQ(CMoxQuilon::GetStatusBitmap(eQlRegistered, true), 658);
  EXPECT_EQ(CMoxQuilon::GetStatusBitmap(eQlStatusUnknown, false), 509);
  EXPECT_STREQ(CMoxQuilon::GetStatusRImage(eQlJoinedWithRequests), "EservGrauR");
  EXPECT_EQ(CMoxQuilon::GetStatusRBitmap(eQlRegistered), 696);
  EXPECT_STREQ(CMoxQuilon::GetStatusCImage(eQlJoinedWithRequests), "Tavro32IA");
  EXPECT_EQ(CMoxQuilon::GetStatusOBitmap(eQlJoined), 716);
}

TEST(QuilonWire, AnswersThatAreNotTheFormatAreRefusedWhole) {
  // Refused whole: text that is not JSON, a non-object, a missing, string or oversized code, pairs
  // that are not an array of two-string arrays, and a tree node without a name.
  for (const char* body : {"", "{", "[]", "{\"pairs\": []}", "{\"code\": \"0\"}", "{\"code\": 99999999999}",
                           "{\"code\": 0, \"pairs\": [[\"a\"]]}", "{\"code\": 0, \"pairs\": [[\"a\", 1]]}",
                           "{\"code\": 0, \"tree\": [{\"value\": \"x\"}]}", "{\"code\": 0, \"pairs\": \"x\"}"})
    EXPECT_FALSE(DecodeAnswer(body)) << body;
  std::string deep = "{\"code\": 0, \"tree\": ";
  for (int i = 0; i < 100; ++i) deep += "[{\"name\": \"n\", \"children\": ";
  EXPECT_FALSE(DecodeAnswer(deep + "[]" + std::string(100, '}') + "}"));
  // On the wire text is UTF-8; the reader turns it into one byte per character before the pairs
  // and tree reach the library.
  auto good = DecodeAnswer("{\"code\": 0, \"pairs\": [[\"k\", \"\xC3\xA4\"]], \"tree\": "
                           "[{\"name\": \"n\", \"children\": [{\"name\": \"c\", \"value\": \"v\"}]}]}");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->pairs, (CCustomParamList{{"k", "\xE4"}}));  // CP1252 inside the library
  EXPECT_EQ(good->tree.at(0).m_Children.at(0), SComplexCustomParam("c", "v"));
}

// The channel file's first line is the port and the second "token=" followed by the token.
TEST(QuilonWire, ChannelFileNeedsPortAndToken) {
  std::string token(64, 'a');
  auto channel = ParseChannel("4711\ntoken=" + token + "\n");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->port, 4711);
  EXPECT_EQ(channel->token, token);
  // Refused: no token line, port 0 or 70000, a short token, a non-numeric port, and 64 'z'
  // characters where 64 'a' pass, so the token's characters are checked, not only its length.
  for (std::string bad : std::vector<std::string>{"4711\n", "0\ntoken=" + token + "\n", "70000\ntoken=" + token + "\n",
                          "4711\ntoken=short\n", "4711\ntoken=" + std::string(64, 'z') + "\n", "x\ntoken=" + token})
    EXPECT_FALSE(ParseChannel(bad)) << bad;
}

// The client's proof: HMAC-SHA256 (RFC 4231, case 2, and the example of the
// wire format's description), hex of either case, nothing else.
TEST(QuilonWire, ProofIsTheHmacOfTheNonceKeyedWithTheToken) {
  using host::quilon::ChannelProof;
  using host::quilon::ProofMatches;
  EXPECT_EQ(ChannelProof("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  const std::string token = "000102030405060708090a0b0c0d0e0f", nonce = "00112233445566778899aabbccddeeff";
  const std::string proof = "4ac47690ff87ee5f0f3ec32b11f8ba25181907b9f0f4e4609b8f74612e3ee97a";
  EXPECT_EQ(ChannelProof(token, nonce), proof);
  // ProofMatches accepts upper-case hex of the same digest but not empty, truncated or lengthened
  // text, all zeros, or a digest over a changed nonce or token.
  std::string upper = proof;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(ProofMatches(upper, token, nonce));
  for (const std::string& wrong : {std::string(), proof.substr(1), proof + "0", std::string(64, '0'),
                                   ChannelProof(token, nonce + "0"), ChannelProof(token + "0", nonce)})
    EXPECT_FALSE(ProofMatches(wrong, token, nonce)) << wrong;
  // Each nonce is 32 lower-case hex characters, and two calls give different nonces.
  std::string a = host::quilon::NewNonce(), b = host::quilon::NewNonce();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

class QuilonRelayTest : public testkit::TestRoot {};

// No thread to be had: every new thread's stack is made too large to map for
// the guard's lifetime.
class NoNewThreads {
 public:
  // Saves the process default thread attributes, then makes a stack of 2^60 bytes the default,
  // which cannot be mapped, so any thread created with default attributes fails; m_set records
  // whether the new default took.
  NoNewThreads() {
    pthread_getattr_default_np(&m_saved);
    pthread_attr_t huge;
    pthread_getattr_default_np(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 60);
    m_set = pthread_setattr_default_np(&huge) == 0;
    pthread_attr_destroy(&huge);
  }
  // Restores the saved default so later tests create threads again, then frees the saved copy.
  ~NoNewThreads() {
    pthread_setattr_default_np(&m_saved);
    pthread_attr_destroy(&m_saved);
  }
  bool Set() const { return m_set; }

 private:
  pthread_attr_t m_saved;
  bool m_set = false;
};

TEST_F(QuilonRelayTest, AsynchronousCallsSayWhenNoThreadCanBeMade) {
  CMoxQuilon quilon;
  bool start = true, status = true;
  {
    NoNewThreads guard;
    ASSERT_TRUE(guard.Set());
    // Both asynchronous starts report false rather than going on when their thread cannot be
    // created.
    start = quilon.StartASync();
    status = quilon.InstitutionNetworkStatusASync();
  }
  EXPECT_FALSE(start);
  EXPECT_FALSE(status);
  EXPECT_TRUE(quilon.InstitutionNetworkStatusASync());  // threads again: it works
}

// A program that never ends; it keeps the waits it was asked for.
class EndlessProgram : public compat::IProcess {
 public:
  // Every wait times out: the timeout is recorded and false returned, and ExitCode never has a
  // value.
  bool Wait(std::chrono::milliseconds timeout) override {
    waits.push_back(timeout);
    return false;
  }
  std::optional<int> ExitCode() override { return std::nullopt; }
  int Id() const override { return 4711; }
  std::vector<std::chrono::milliseconds> waits;
};

// A client asked with "-quit" that never ends is waited for the client
// time-out, then Stop says it could not end it.
TEST_F(QuilonRelayTest, QuitIsWaitedForAtMostTheClientTimeout) {
  struct Launcher : compat::IProcessLauncher {
    // Records each command line and returns the same endless program for every start.
    support::Result<std::shared_ptr<compat::IProcess>> Start(const compat::ProcessStart& start) override {
      started.push_back(start.commandLine);
      return std::shared_ptr<compat::IProcess>(program);
    }
    std::shared_ptr<EndlessProgram> program = std::make_shared<EndlessProgram>();
    std::vector<std::string> started;
  };
  auto launcher = std::make_shared<Launcher>();
  // Only the process launcher is replaced, for the lifetime of scope.
  compat::Services services = compat::CurrentServices();
  services.processes = launcher;
  compat::ScopedServices scope(services);
  // The client time-out written as text "2" gives a wait of two seconds.
  ASSERT_TRUE(compat::RegWriteString(compat::HKEY_LOCAL_MACHINE, host::quilon::kRelayKey, "ClientTimeout", "2").ok());
  // The client path is quoted and "-quit" appended; one wait of the time-out passes and Stop
  // returns false because the program never ends.
  EXPECT_FALSE(platform::quilon::StopClientAt("C:/Programme/Quilon/Quilon.exe"));
  EXPECT_EQ(launcher->started, (std::vector<std::string>{"\"C:/Programme/Quilon/Quilon.exe\" -quit"}));
  EXPECT_EQ(launcher->program->waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)}));
}

// An installer writes the time-outs as numbers (REG_DWORD), a person as
// text; both count, and what is out of range or of another type gives the
// default.
TEST_F(QuilonRelayTest, TimeoutsAreReadAsNumberOrText) {
  using namespace std::chrono_literals;
  using compat::DWORD;
  // Creates or opens the relay key and writes the raw bytes with the given registry type.
  const auto put = [](const char* name, DWORD type, const std::string& data) {
    compat::HKEY key = nullptr;
    ASSERT_EQ(compat::RegCreateKeyEx(compat::HKEY_LOCAL_MACHINE, host::quilon::kRelayKey, 0, nullptr, 0,
                                     compat::KEY_WRITE, nullptr, &key, nullptr),
              compat::ERROR_SUCCESS);
    EXPECT_EQ(compat::RegSetValueEx(key, name, 0, type, reinterpret_cast<const compat::BYTE*>(data.data()),
                                    static_cast<DWORD>(data.size())),
              compat::ERROR_SUCCESS);
    compat::RegCloseKey(key);
  };
  // Four raw bytes of n in host order, the form a REG_DWORD value holds.
  const auto dword = [](DWORD n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
  const struct {
    DWORD type;
    std::string data;
    std::chrono::milliseconds timeout;
  } cases[] = {
      {compat::REG_DWORD, dword(45), 45s},      {compat::REG_SZ, std::string("12\0", 3), 12s},
      {compat::REG_DWORD, dword(601), 30s},     {compat::REG_DWORD, dword(0), 30s},
      {compat::REG_BINARY, dword(45), 30s},     {compat::REG_SZ, "viel", 30s},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same value before it is read.
    put("Timeout", c.type, c.data);
    EXPECT_EQ(host::quilon::RelayTimeout(), c.timeout) << c.type << " " << c.data.size();
  }
  // ClientTimeout is read the same way from its own value name.
  put("ClientTimeout", compat::REG_DWORD, dword(90));
  EXPECT_EQ(host::quilon::ClientTimeout(), 90s);
}

TEST_F(QuilonRelayTest, WithoutARunningClientEveryCallEndsAtOnce) {
  CCustomParamList answer{{"old", "1"}};
  // With no client running the call ends with kMoxDPNotRunning and leaves the answer list as it
  // was.
  EXPECT_EQ(MoxDPCustomfunction("host:quilon", "ping", {}, answer), kMoxDPNotRunning);
  EXPECT_EQ(answer, (CCustomParamList{{"old", "1"}}));
  EXPECT_LT(MoxDPFindHostId("quilon"), 0);
  EXPECT_FALSE(MoxDPIsReady());
  // An empty function name is refused as a bad argument, a code distinct from not running.
  EXPECT_EQ(MoxDPCustomfunction("host:quilon", "", {}, answer), kMoxDPBadArgument);
  CMoxQuilon quilon;
  EXPECT_FALSE(quilon.IsRunning());
  EXPECT_FALSE(quilon.IsInstalled(false));
  EXPECT_FALSE(quilon.Start());  // no client installed
  EXPECT_EQ(quilon.Ping().m_Code, kMoxDPNotRunning);
}

TEST_F(QuilonRelayTest, TreeTextAndSexCodes) {
  CComplexCustomParamList tree;
  EXPECT_EQ(MoxDPGetComplexCustomParam("[{\"name\": \"a\", \"value\": \"\xE4\"}]", tree), kMoxDPOk);
  EXPECT_EQ(tree, (CComplexCustomParamList{{"a", "\xE4"}}));
  // A refused tree leaves the list holding what the previous call put there.
  EXPECT_NE(MoxDPGetComplexCustomParam("[{\"value\": 1}]", tree), kMoxDPOk);
  EXPECT_EQ(tree.size(), 1u);
  // Sex codes match without regard to case, and the empty code maps to "UNKNOWN".
  EXPECT_EQ(MoxDPSex("M"), "MALE");
  EXPECT_EQ(MoxDPSex("w"), "FEMALE");
  EXPECT_EQ(MoxDPSex("d"), "DIVERSE");
  EXPECT_EQ(MoxDPSex(""), "UNKNOWN");
}

TEST_F(QuilonRelayTest, KeyPathInTheDataFolder) {
  // Leading spaces of the number are dropped in the file name, and the Keys folder exists once the
  // path is returned.
  std::string path = CMoxQuilon::GetQuilonKeyPath("  4711");
  EXPECT_NE(path.find("Keys\\QUILON4711.key"), std::string::npos) << path;
  EXPECT_TRUE(std::filesystem::is_directory(Native(path.substr(0, path.rfind('\\')))));
}

}  // namespace

namespace {

class QuilonMasterDataTest : public testkit::PracticeDbRoot {};

// The patient and address are stored and read back (CZPatAdr) before they
// are mapped, so the fields the platform needs are fields of the records.
TEST_F(QuilonMasterDataTest, PatientMasterDataFromTheRecords) {
  CZPatAdr stored;
  // The padded patient number "  1001" is stored as the record holds it.
  stored.m_PatNr = "  1001", stored.m_AdrNr = "A1", stored.m_QuilonUID = "QP-1";
  stored.m_Vorname = "Anna", stored.m_Name = "Berg", stored.m_Strasse = "Lange Reihe 12a", stored.m_Land = "D";
  stored.m_Geschlecht = "W", stored.m_Nationalitaet = "AT", stored.m_Bundesland = "Schleswig-Holstein";
  stored.m_Adresszusatz = "Hinterhaus", stored.m_Benachrichtigung = "5", stored.m_Verstorben = "1";
  ASSERT_EQ(stored.Write(), kKtOk);
  CZPatAdr read;
  read.m_PatNr = "  1001";
  ASSERT_EQ(read.GetByK1(kKtExact), kKtOk);
  CZPat pat;
  // Copying the read record into the patient and address field bases fills CZPat and CZAdr from
  // the stored row.
  static_cast<SPatFields&>(pat) = read;
  CZAdr adr;
  static_cast<SAdrFields&>(adr) = read;
  CZVDesc insurance;
  insurance.m_VersNr = "A123", insurance.m_KasName = "AOK", insurance.m_GueltigBis = "20241231";
  SPatientMasterData data;
  // The id comes out trimmed, the street splits into name and house number, "D" becomes "DE", "W"
  // becomes FEMALE and a deceased flag "1" becomes "true".
  ASSERT_EQ(MoxDPGetPatientMasterData(pat, adr, insurance, "20240601", data, 1), kMoxDPOk);
  EXPECT_EQ(data.m_PatientId, "1001");
  EXPECT_EQ(data.m_QlPatientUid, "QP-1");
  EXPECT_EQ(data.m_StreetName, "Lange Reihe");
  EXPECT_EQ(data.m_StreetFlatNumber, "12a");
  EXPECT_EQ(data.m_CountryCode, "DE");
  EXPECT_EQ(data.m_Sex, "FEMALE");
  EXPECT_EQ(data.m_Nationality, "AT");
  EXPECT_EQ(data.m_State, "Schleswig-Holstein");
  EXPECT_EQ(data.m_AddressEnhancement, "Hinterhaus");
  EXPECT_EQ(data.m_NotificationCode, "5");
  EXPECT_EQ(data.m_Deceased, "true");
  EXPECT_EQ(data.m_InsurantId, "A123");
  EXPECT_EQ(data.m_KindOfInsurance, "STATUTORY");
  pat.m_Verstorben = "";
  // 20250101 lies after the insurance's end date 20241231, so no insurant id is sent, and an empty
  // deceased flag gives "false".
  ASSERT_EQ(MoxDPGetPatientMasterData(pat, adr, insurance, "20250101", data, 1), kMoxDPOk);
  EXPECT_EQ(data.m_InsurantId, "");  // no longer valid
  EXPECT_EQ(data.m_Deceased, "false");
  // A patient number of only blanks is refused as a bad argument.
  pat.m_PatNr = " ";
  EXPECT_EQ(MoxDPGetPatientMasterData(pat, adr, insurance, "20240601", data, 1), kMoxDPBadArgument);
}

}  // namespace
