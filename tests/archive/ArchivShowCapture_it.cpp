// Capture, the X-ray views and the patients of an integration file against
// the simulated archive program: what CMoxArchiv sent (calls.log) and what
// came back (results, messages, the captured document).
#include <gtest/gtest.h>

#include <functional>

#include "archive/ArchivSimRoot.h"
#include "compat/PathMap.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class ArchivShowCaptureTest : public archivtest::ArchivSimRoot {
 protected:
  // A logged-on archive object with the patient's fields set, calls.log emptied.
  std::unique_ptr<CMoxArchiv> Ready() {
    auto archiv = std::make_unique<CMoxArchiv>(nullptr, false, true);
    EXPECT_TRUE(archiv->IsLoggedOn()) << archiv->Interface().LastError();
    EXPECT_EQ(archiv->ArchivSetzeDaten(m_pat, CMoxArchiv::NurPatNr, 1), "51001");
    ClearCalls();
    return archiv;
  }
  // The labels of the documents waiting in the archive's integration file.
  Lines WaitingLabels() const {
    CXMLArchivIntegrationFile xml;
    Lines labels;
    if (!xml.LoadXMLIntegrationFile(Native("C:\\Programme\\Kelto\\Arvelon\\Integration\\KTTREFFE.XML").string()))
      return labels;
    for (const auto& p : xml.GetXMLArchivPatients())
      for (const auto& d : p.documents) labels.push_back(d.label1);
    return labels;
  }
  // True when `expected` occur in `calls` in this order (others may lie between).
  static bool InOrder(const Lines& calls, const Lines& expected) {
    auto it = calls.begin();
    for (const auto& e : expected) {
      it = std::find(it, calls.end(), e);
      if (it == calls.end()) return false;
      ++it;
    }
    return true;
  }
  static std::string Join(const Lines& calls) {
    std::string out;
    for (const auto& c : calls) out += c + "\n";
    return out;
  }
};

TEST_F(ArchivShowCaptureTest, CaptureStartsThenPollsUntilTheArchiveFiledTheScan) {
  using Start = std::function<bool(CMoxArchiv&)>;
  Start erfassen = [](CMoxArchiv& a) { return a.Erfassen(); };
  Start fax = [](CMoxArchiv& a) { return a.ErfasseDatenQuelle(CMoxArchiv::faximport); };
  Start worklist = [](CMoxArchiv& a) { return a.ErfasseDatenQuelle(CMoxArchiv::worklist); };
  struct Case {
    const char* name;
    std::string settings;
    Start start;
    bool started, captured;
    Lines calls;
    Lines waiting;  // labels in the integration file afterwards
  };
  const Case cases[] = {
      {"capture, two polls not yet", "CapturePolls=2\r\n", erfassen, true, true,
       {"57|Mox-Archiv", "9", "24", "24", "24"}, {"Erfassung"}},
      {"fax import, done at once", "CapturePolls=0\r\n", fax, true, true, {"6|faximport|", "9", "24"}, {"faximport"}},
      {"source refused: no capture", "FailMethod=6\r\n", worklist, false, false, {"6|worklist|"}, {}},
      {"front refused: no capture", "FailMethod=57\r\n", erfassen, false, false, {"57|Mox-Archiv"}, {}},
      {"program ends while polled", "DieInMethod=24\r\n", erfassen, true, false, {"57|Mox-Archiv", "9", "24"}, {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(Folder() / "Integration");
    SimSettings(c.settings);
    auto archiv = Ready();
    EXPECT_EQ(c.start(*archiv), c.started) << c.name;
    if (c.started) {
      EXPECT_EQ(archiv->WaitAufnahme(), c.captured) << c.name;
    }
    EXPECT_EQ(Calls(), c.calls) << c.name;
    EXPECT_EQ(WaitingLabels(), c.waiting) << c.name;
  }
  EXPECT_FALSE(CMoxArchiv(nullptr, false, true, true).ErfasseDatenQuelle(CMoxArchiv::dateiimport));  // not connected
}

TEST_F(ArchivShowCaptureTest, XrayViewsSetTheModeAndTheFieldsAndAskForTheVersion) {
  using Show = std::function<bool(CMoxArchiv&, const CZPat&)>;
  Show xray = [](CMoxArchiv& a, const CZPat& p) { return a.ShowArchivXray(p, {{9, "Befund"}}); };
  Show web = [](CMoxArchiv& a, const CZPat& p) { return a.ShowArchivXray2(p, {{9, "Befund"}}); };
  const std::string tooOld = "Halt|Mox|Es wird mindestens KELTO ARVELON Version 4.14 ben\xF6tigt!";
  const std::string noWeb = "Halt|Mox|Es wird mindestens KELTO ARVELON WEB 2.6 ben\xF6tigt!";
  struct Case {
    const char* name;
    std::string settings;
    Show show;
    bool shown;
    Lines inOrder;
    std::string absent;  // a call that must not be made
    Lines messages;
  };
  const Case cases[] = {
      {"search in X-ray mode", "", xray, true,
       {"61|True", "8|1", "5|3|51001", "5|13|N", "5|9|Befund", "57|Mox-Archiv", "10"}, "80", {}},
      {"web viewer", "", web, true, {"15|0|0|0", "76", "61|True", "8|1", "5|13|N", "5|9|Befund", "80"}, "10", {}},
      {"web viewer, 4.14 exactly", "ProductVersion=4.14.0\r\n", web, true, {"15|0|0|0", "76", "80"}, "10", {}},
      {"web viewer, 4.13", "ProductVersion=4.13.9\r\n", web, false, {"15|0|0|0"}, "76", {tooOld}},
      {"web viewer not installed", "WebViewer=0\r\n", web, false, {"15|0|0|0", "76"}, "80", {noWeb}},
      {"search refused", "FailMethod=10\r\n", xray, false, {"61|True", "5|9|Befund", "57|Mox-Archiv", "10"}, "80", {}},
  };
  for (const auto& c : cases) {
    SimSettings(c.settings);
    auto archiv = Ready();
    size_t before = m_host.Lines().size();
    EXPECT_EQ(c.show(*archiv, m_pat), c.shown) << c.name;
    auto calls = Calls();
    EXPECT_TRUE(InOrder(calls, c.inOrder)) << c.name << "\n" << Join(calls);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), c.absent), calls.end()) << c.name;
    auto messages = m_host.Lines();
    EXPECT_EQ(Lines(messages.begin() + static_cast<long>(before), messages.end()), c.messages) << c.name;
  }
}

TEST_F(ArchivShowCaptureTest, PatientsOfAnIntegrationFileAreThoseWithAKnownArchiveNumber) {
  auto patient = [](const std::string& number) {
    return "<patient><masterData><patientData><patientID>" + number +
           "</patientID></patientData></masterData><folder><folderName>F</folderName><document><archiveID>1"
           "</archiveID><documentID>7</documentID><pageNo>1</pageNo></document></folder></patient>";
  };
  const long demo = std::atol(m_pat.m_PId.c_str());
  struct Case {
    const char* name;
    bool dicom;
    std::string content;  // "" = no file
    bool found;
    std::vector<long> ids;
  };
  const Case cases[] = {
      {"XML: the known one of two", false, patient("99999") + patient("51001"), true, {demo}},
      {"DICOM: the same patient twice", true, patient("51001") + patient("51001"), true, {demo, demo}},
      {"DICOM: nobody known", true, patient("99999"), false, {}},
      {"XML: no file", false, "", false, {}},
  };
  auto archiv = Ready();
  for (const auto& c : cases) {
    std::string path = c.dicom ? archiv->GetDICOMIntegrationFile(true) : archiv->GetXMLIntegrationFile();
    ASSERT_FALSE(path.empty()) << c.name;
    fs::remove(compat::MapPath(path));
    if (!c.content.empty())
      testkit::WriteFileBytes(compat::MapPath(path), "<?xml version=\"1.0\"?><root>" + c.content + "</root>");
    std::vector<long> ids;
    EXPECT_EQ(archiv->GetPats(c.dicom, ids), c.found) << c.name;
    EXPECT_EQ(ids, c.ids) << c.name;
  }
}

}  // namespace
