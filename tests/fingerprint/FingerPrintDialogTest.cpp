// The fingerprint dialog on an in-process fake SDK: the test plays the SDK's
// thread (sensor events and captures) and fixes every quality and score.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "compat/Window.h"
#include "fingerprint/PrintRecord.h"
#include "fingerprint/diaFingerPrint.h"
#include "host/KtEncoding.h"
#include "host/dialog/DialogDriver.h"
#include "host/dbfiles/DBFiles.h"
#include "moxfremd/FingerPrint.h"
#include "support/CodePage.h"
#include "testkit/FakeLibraries.h"
#include "testkit/PracticeDb.h"
#include "testkit/RecordingHost.h"

using namespace support::literals;

namespace {

// The fake SDK. A capture's first pixel is the extraction result (quality
// 0..2, or 255 for an error); the template is the remaining pixels. Scores
// come from g_scores ("prepared|identified"), 0 when not listed; a template
// starting with "cut" cannot be scored.
struct FakeSdk {
  // CapInit stores this callback, and the test calls it to play sensor events such as a plug.
  fingerprint::StatusCallback status = nullptr;
  // Start stores this callback and Stop clears it. Capture checks it is set before delivering an
  // image.
  fingerprint::ImageCallback image = nullptr;
  // Prepare sets this template, and Identify joins it with the scored template as the key into
  // scores.
  std::string prepared;
  std::map<std::string, int> scores;
  // When set, Encode returns -2 whatever the input.
  bool failEncode = false;
  // The tests count these to check how often capture started and stopped and how often the SDK was
  // finalized.
  int started = 0, stopped = 0, finalized = 0;
};
// It is global because the fakes are plain function pointers with no context. SetUp resets it
// before each test.
FakeSdk g_sdk;

int Init() { return 0; }
// The comma operator counts the call and then returns 0 as success.
int Final() { return ++g_sdk.finalized, 0; }
int CapInit(fingerprint::StatusCallback cb) { return g_sdk.status = cb, 0; }
int CapFinal() { return g_sdk.status = nullptr, 0; }
int Start(const char*, fingerprint::ImageCallback cb) { return g_sdk.image = cb, ++g_sdk.started, 0; }
int Stop(const char*) { return g_sdk.image = nullptr, ++g_sdk.stopped, 0; }
// Capture sends width raw.size() and height 1, so w*h-1 is the template length. Quality 2 plus
// "scan" gives w=5, template "scan" with size 4, and a return of 2.
int Extract(const unsigned char* raw, unsigned w, unsigned h, int, unsigned char* tpl, int* size) {
  if (raw[0] == 255) return -1;
  std::memcpy(tpl, raw + 1, w * h - 1);
  *size = static_cast<int>(w * h - 1);
  return raw[0];
}
std::string Tpl(const unsigned char* t, int size) { return std::string(reinterpret_cast<const char*>(t), size); }
int Prepare(const unsigned char* t, int size) { return g_sdk.prepared = Tpl(t, size), 0; }
int Identify(const unsigned char* t, int size, int* score) {
  const std::string tpl = Tpl(t, size);
  // Any template starting with "cut" makes Identify fail with -3 and leaves score unset.
  if (tpl.rfind("cut", 0) == 0) return -3;
  auto it = g_sdk.scores.find(g_sdk.prepared + "|" + tpl);
  *score = it == g_sdk.scores.end() ? 0 : it->second;
  return 0;
}
int Encode(const unsigned char* in, int size, char* out, int* outSize) {
  if (g_sdk.failEncode) return -2;
  const std::string text = EncodeBase64(Tpl(in, size));
  // On input *outSize is the buffer's capacity. The text plus its terminating NUL must fit, hence
  // >=.
  if (static_cast<int>(text.size()) >= *outSize) return -2;
  std::memcpy(out, text.c_str(), text.size() + 1);
  *outSize = static_cast<int>(text.size());
  return 0;
}
int Decode(const char* in, int size, unsigned char* out, int* outSize) {
  std::string bytes;
  // The decode fails on text that is not Base64 or that decodes to more bytes than the caller's
  // buffer holds.
  if (!DecodeBase64(std::string_view(in, size), bytes) || static_cast<int>(bytes.size()) > *outSize) return -2;
  std::memcpy(out, bytes.data(), bytes.size());
  *outSize = static_cast<int>(bytes.size());
  return 0;
}

// The fake library table stores entries as void*, so each fake function pointer is cast for it.
void* Fn(auto* f) { return reinterpret_cast<void*>(f); }

class FingerPrintDialogTest : public testkit::PracticeDbRoot {
 protected:
  // The fakes are registered under the SDK's export names in "GrFinger.dll". The dialog then loads
  // them through services.libraries instead of a real library.
  compat::Services MakeServices() override {
    compat::Services services = PracticeDbRoot::MakeServices();
    auto libs = std::make_shared<testkit::FakeLibraryLoader>();
    libs->Add("GrFinger.dll", {{"FpInitialize", Fn(&Init)}, {"FpFinalize", Fn(&Final)},
                               {"FpCapInitialize", Fn(&CapInit)}, {"FpCapFinalize", Fn(&CapFinal)},
                               {"FpCapStartCapture", Fn(&Start)}, {"FpCapStopCapture", Fn(&Stop)},
                               {"FpExtract", Fn(&Extract)}, {"FpIdentifyPrepare", Fn(&Prepare)},
                               {"FpIdentify", Fn(&Identify)}, {"FpEncodeBase64", Fn(&Encode)},
                               {"FpDecodeBase64", Fn(&Decode)}});
    services.libraries = libs;
    return services;
  }
  // The scripted driver becomes the host's dialog handler. Plugging "SIM0" is queued as the
  // dialog's first step, so a capture is running before any Capture call.
  void SetUp() override {
    PracticeDbRoot::SetUp();
    g_sdk = FakeSdk{};
    m_driver = std::make_shared<host::CScriptedDialogDriver>();
    host::CurrentHost().dialogs = m_driver;
    m_driver->Call([](CWPFMoxDialog&) { g_sdk.status("SIM0", fingerprint::kEventPlugged); }).Wait(std::chrono::milliseconds(0));
  }
  // One capture: quality (255: error) and the template it gives.
  void Capture(int quality, const std::string& tpl) {
    m_driver->Call([=](CWPFMoxDialog&) {
      ASSERT_NE(g_sdk.image, nullptr) << "not capturing";
      // The quality byte goes in front of the template, as the fake Extract expects.
      std::string raw = static_cast<char>(quality) + tpl;
      g_sdk.image("SIM0", static_cast<unsigned>(raw.size()), 1, reinterpret_cast<const unsigned char*>(raw.data()), 500);
    });
    m_driver->Wait(std::chrono::milliseconds(0));
    // The status text is recorded after each capture, so tests can compare the whole sequence of
    // messages the dialog showed.
    m_driver->Call([this](CWPFMoxDialog& d) { m_statuses.push_back(static_cast<CdiaFingerPrint&>(d).Status().GetWindowText()); });
  }
  void Record(const std::string& file, const std::string& bytes) {
    ASSERT_TRUE(SaveTextFileDB("C:\\Mox\\Data\\fp\\" + file, bytes));
  }
  // Runs an identification; the user ids that message 1824 reported.
  std::vector<std::string> RunIdentify() {
    std::vector<std::string> users;
    // The hidden window collects what message kMsgIdentified reports: wParam is a C string user
    // id, and a nonzero lParam adds "+l".
    compat::HWND owner = compat::CreateMessageWindow([&](compat::HWND, compat::UINT m, compat::WPARAM w, compat::LPARAM l) {
      if (m == CdiaFingerPrint::kMsgIdentified) users.push_back(reinterpret_cast<const char*>(w) + std::string(l ? "+l" : ""));
      return compat::LRESULT{0};
    });
    // OnExit is queued to end the dialog after the already queued capture. The user id "-1" makes
    // ScanFingerPrints identify instead of enrol.
    m_driver->Press("OnExit");
    EXPECT_TRUE(ScanFingerPrints(owner, "-1"));
    compat::DestroyWindow(owner);
    EXPECT_TRUE(m_driver->Errors().empty());
    return users;
  }
  std::string FileText(const std::string& file) {
    std::string text;
    return LoadTextFileDB("C:\\Mox\\Data\\fp\\" + file, text) ? text : "(none)";
  }

  testkit::RecordingHost m_host;
  std::shared_ptr<host::CScriptedDialogDriver> m_driver;
  std::vector<std::string> m_statuses;
};

// The id " 1 " becomes "010" in the file names, followed by finger 1 or 2. Each file holds the
// Base64 of the id plus its template and a CRLF.
TEST_F(FingerPrintDialogTest, EnrolmentStoresBothRecordsUnderTheIdWithBlanksAsZero) {
  Capture(2, "finger-one");
  Capture(2, "finger-two");
  // The second scan is compared with the first. Only a score above 30 counts as the same finger.
  g_sdk.scores["finger-one|finger-two"] = 30;  // not above 30: another finger
  m_driver->Press("OnSaveAndExit");
  EXPECT_TRUE(ScanFingerPrints(nullptr, " 1 "));
  EXPECT_EQ(m_statuses, (std::vector<std::string>{"OK, bitte 2. Finger scannen....",
                                                  "Fertig, Fingerabdrücke können jetzt gespeichert werden...."_ansi}));
  EXPECT_EQ(FileText("fp0101.fp"), EncodeBase64(" 1 finger-one") + "\r\n");
  EXPECT_EQ(FileText("fp0102.fp"), EncodeBase64(" 1 finger-two") + "\r\n");
  EXPECT_TRUE(m_host.Lines().empty());
  EXPECT_EQ(g_sdk.stopped, 1);
  EXPECT_EQ(g_sdk.finalized, 1);
}

TEST_F(FingerPrintDialogTest, TheSameFingerTwiceNeverStoresARecord) {
  Capture(2, "finger-one");
  Capture(2, "finger-one-again");
  // A score of 31 marks the same finger. Saving is refused, and OnExit then ends the dialog
  // without a full record.
  g_sdk.scores["finger-one|finger-one-again"] = 31;
  m_driver->Press("OnSaveAndExit").Press("OnExit");
  EXPECT_FALSE(ScanFingerPrints(nullptr, "007"));
  EXPECT_EQ(m_statuses.back(), "Das war der gleiche Finger, bitte einen anderen Finger scannen");
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{"HaltE|Achtung|Fingerabdrücke nicht vollständig erfasst..."_ansi});
  EXPECT_EQ(FileText("fp0071.fp"), "(none)");
  EXPECT_EQ(FileText("fp0072.fp"), "(none)");
}

// Only quality 2 is taken. Quality 0 and 1 show the low-quality message, and an extraction error
// (255) shows the error message. Every failure keeps capturing.
TEST_F(FingerPrintDialogTest, OnlyHighQualityIsTakenAndFailuresAskForAnotherScan) {
  Capture(1, "blurred");
  Capture(255, "broken");
  Capture(0, "blank");
  Capture(2, "good-one");
  Capture(1, "blurred-two");
  Capture(2, "good-two");
  m_driver->Press("OnSaveAndExit");
  EXPECT_TRUE(ScanFingerPrints(nullptr, "123"));
  const std::string low = "Die Qualität des Scans war nicht ausreichend, bitte nochmal..."_ansi;
  EXPECT_EQ(m_statuses, (std::vector<std::string>{low, "Es ist ein Fehler aufgetreten, bitte nochmal scannen...", low,
                                                  "OK, bitte 2. Finger scannen....", low,
                                                  "Fertig, Fingerabdrücke können jetzt gespeichert werden...."_ansi}));
  EXPECT_EQ(FileText("fp1232.fp"), EncodeBase64("123good-two") + "\r\n");
}

// The first call's box gets the default answer, no. It ends before any capture starts, and the old
// files stay.
TEST_F(FingerPrintDialogTest, ExistingPrintsAreKeptUnlessTheUserWantsNewOnes) {
  Record("fp0011.fp", "old1\r\n");
  Record("fp0012.fp", "old2\r\n");
  EXPECT_FALSE(ScanFingerPrints(nullptr, "001"));  // "no": ends at once
  EXPECT_EQ(m_host.Lines(), std::vector<std::string>{
                                "SollIch|Achtung!|Fingerabdrücke sind schon vorhanden, Trotzdem neu aufnehmen?"_ansi});
  EXPECT_EQ(FileText("fp0011.fp"), "old1\r\n");
  EXPECT_EQ(g_sdk.started, 0);
  // With a yes, the old files are deleted before capturing. OnExit without saving then leaves no
  // file at all.
  m_host.Boxes().Answer(host::BoxAnswer::Yes);
  m_driver->Press("OnExit");
  EXPECT_FALSE(ScanFingerPrints(nullptr, "001"));
  EXPECT_EQ(FileText("fp0011.fp"), "(none)");
  EXPECT_EQ(FileText("fp0012.fp"), "(none)");
}

// The first two captures both fail at encoding and start over. "three" and "four" become fingers 1
// and 2, and statuses[1] is the message after the second capture.
TEST_F(FingerPrintDialogTest, AFailedEncodingStartsOverWithBothFingers) {
  g_sdk.failEncode = true;
  Capture(2, "one");
  Capture(2, "two");
  m_driver->Call([](CWPFMoxDialog&) { g_sdk.failEncode = false; });
  Capture(2, "three");
  Capture(2, "four");
  m_driver->Press("OnSaveAndExit");
  EXPECT_TRUE(ScanFingerPrints(nullptr, "002"));
  EXPECT_EQ(m_statuses[1], "Fehler beim Konvertieren, bitte erneut scannen.");
  EXPECT_EQ(FileText("fp0021.fp"), EncodeBase64("002three") + "\r\n");
}

// Files are tried in order, and a match needs a score above 35. tpl-a at 35 is skipped, and tpl-b
// at 36 is reported before tpl-c at 200 is reached.
TEST_F(FingerPrintDialogTest, AScoreOfExactly35IsNoMatchAnd36Is) {
  Record("fp0011.fp", EncodeBase64("001tpl-a") + "\r\n");
  Record("fp0021.fp", EncodeBase64("002tpl-b") + "\r\n");
  Record("fp0031.fp", EncodeBase64("003tpl-c") + "\r\n");
  g_sdk.scores = {{"scan|tpl-a", 35}, {"scan|tpl-b", 36}, {"scan|tpl-c", 200}};
  Capture(2, "scan");
  EXPECT_EQ(RunIdentify(), std::vector<std::string>{"002"}) << "the first file above 35 wins";
  EXPECT_EQ(g_sdk.stopped, 1);
}

// The expected result is only "006": every earlier file is passed over without ending
// identification. The second line in the last file does not stop its match.
TEST_F(FingerPrintDialogTest, UnreadablePrintFilesAreSkipped) {
  const std::string tooLong(20000, 'A');
  Record("fp0011.fp", "kein Base64!\r\n");
  // Identify returns -3 for this template, so the file gives no score.
  Record("fp0021.fp", EncodeBase64("002cut-template") + "\r\n");
  Record("fp0031.fp", EncodeBase64("00") + "\r\n");
  Record("fp0041.fp", tooLong + "\r\n");
  Record("fp0051.fp", "");
  Record("fp0061.fp", EncodeBase64("006match") + "\r\nsecond line\r\n");
  g_sdk.scores = {{"scan|match", 90}};
  Capture(2, "scan");
  EXPECT_EQ(RunIdentify(), std::vector<std::string>{"006"});
}

TEST_F(FingerPrintDialogTest, NoMatchOrNoPrintsSendsNothing) {
  Capture(1, "blurred");  // a failed scan keeps capturing
  Capture(2, "scan");
  int beeps = 0;
  m_driver->Call([&](CWPFMoxDialog& d) { beeps = static_cast<CdiaFingerPrint&>(d).Beeps(); });
  EXPECT_TRUE(RunIdentify().empty());
  // Both captures, the blurred one and the good one, count a beep.
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(g_sdk.stopped, 1);
}

TEST_F(FingerPrintDialogTest, TheFileSensorIsNotCapturedFrom) {
  // A plug from the "File" sensor starts no capture. Clearing status afterwards means no later
  // sensor event can be sent.
  m_driver->Call([](CWPFMoxDialog&) { g_sdk.status("File", fingerprint::kEventPlugged); }).Wait(std::chrono::milliseconds(0));
  m_driver->Press("OnExit");
  g_sdk.status = nullptr;
  // SetUp's plug of SIM0 starts one capture; "File" starts none.
  EXPECT_FALSE(ScanFingerPrints(nullptr, "001"));
  EXPECT_EQ(g_sdk.started, 1);
}

TEST_F(FingerPrintDialogTest, UserIdsThatCouldLeaveThePrintFolderAreRefused) {
  // Ids that could form a path, and ids that are empty or not three characters long, are refused.
  // PrintFileName turns the blanks in "  7" into zeros and appends the finger number 2.
  for (const char* id : {"..\\", "a/b", "12", "1234", "", "ab."}) EXPECT_FALSE(ScanFingerPrints(nullptr, id)) << id;
  EXPECT_EQ(fingerprint::PrintFileName("  7", 2), "C:\\Mox\\Data\\fp\\fp0072.fp");
  EXPECT_TRUE(fingerprint::IsValidUserId("A 1"));
}

}  // namespace
