// Quality-management program access: the address from the registry, the
// sized and whole starts with their services, dashboard and ICD, the
// fall-back to QuaMaSoft through desktop shortcuts, the list folders, and
// the staff export file.
#include <gtest/gtest.h>

#include "compat/ServiceControl.h"
#include "compat/ShellLink.h"
#include "host/Workstation.h"
#include "host/records/ZPersonal.h"
#include "launch/LaunchRoot.h"
#include "moxfremd/QuaMa.h"
#include "qm/diaQuaMaWahl.h"
#include "support/CodePage.h"

namespace {

using compat::HKEY_LOCAL_MACHINE;
using namespace support::literals;

// Current key of the installation. GetQMVardaURL also reads a second spelling that has a space in
// place of the hyphen, and the address rows mix values from both keys.
constexpr const char* kVarda = "SOFTWARE\\QM-Varda";
// Key whose presence decides whether the whole start touches services at all. Without it,
// ServicesStayAloneWithoutTheWebServerKey shows a stopped service left stopped and no busy line.
constexpr const char* kTomcatKey = "SOFTWARE\\Apache Software Foundation\\Procrun 2.0\\QMVTomcat";

// Fixture on the launch root. Tests read m_shell->calls for what was opened and m_host->Lines()
// for the messages shown to the user.
class QuaMa : public launchtest::LaunchRoot {
 protected:
  void SetUp() override {
    LaunchRoot::SetUp();
    // Every test runs with QMServiceWaitMs at 0. The ASSERT ends SetUp before any start runs if
    // the parameter cannot be stored.
    ASSERT_TRUE(SetMoxMachineParameter("QMServiceWaitMs", "0").ok());
  }
  // Stores the two values GetQMVardaURL needs before it gives an address. The address rows show
  // that a name without a port, or a port without a name, gives the empty string.
  void Installed() {
    Put(HKEY_LOCAL_MACHINE, kVarda, "ServerNameShort", "qmserver");
    Put(HKEY_LOCAL_MACHINE, kVarda, "ApachePort", "8080");
  }
  // Flattens each shell call to "verb file parameters", with no trailing space when there are no
  // parameters. A whole list of calls can then be compared in one EXPECT_EQ.
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    for (const auto& c : m_shell->calls) out.push_back(c.verb + " " + c.file + (c.parameters.empty() ? "" : " " + c.parameters));
    return out;
  }
};

// Each row starts from an empty registry under both key spellings. The short name wins over the
// long one even when the two sit under different keys. A port given as a file reference that
// cannot be resolved counts as no port.
TEST_F(QuaMa, AddressNeedsServerAndPort) {
  struct Row {
    const char* why;
    std::vector<std::array<const char*, 3>> values;  // key, name, value
    std::string url;
  } rows[] = {
      {"short name and port", {{kVarda, "ServerNameShort", "a"}, {kVarda, "ApachePort", "81"}}, "http://a:81"},
      {"short name wins over the long one",
       {{kVarda, "ServerName", "long"}, {"SOFTWARE\\QM Varda", "ServerNameShort", "b"}, {kVarda, "ApachePort", "82"}},
       "http://b:82"},
      {"old key's long name and port", {{"SOFTWARE\\QM Varda", "ServerName", "c"}, {"SOFTWARE\\QM Varda", "ApachePort", "83"}},
       "http://c:83"},
      {"server without port", {{kVarda, "ServerNameShort", "d"}}, ""},
      {"port without server", {{kVarda, "ApachePort", "84"}}, ""},
      {"port file of a simulator that is not running", {{kVarda, "ServerNameShort", "e"}, {kVarda, "ApachePort", "{portfile:C:\\x\\port}"}}, ""},
  };
  for (const auto& row : rows) {
    // Both spellings are removed so that values from the previous row cannot make this row pass.
    compat::RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\QM-Varda");
    compat::RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\QM Varda");
    for (const auto& [key, name, value] : row.values) Put(HKEY_LOCAL_MACHINE, key, name, value);
    EXPECT_EQ(CdiaQuaMaWahl::GetQMVardaURL(), row.url) << row.why;
  }
  // The short name from the last row stays in place; only the port is rewritten, now as a number.
  compat::HKEY key = nullptr;
  ASSERT_EQ(compat::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kVarda, 0, nullptr, 0, compat::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  const compat::DWORD port = 8443;
  // Four bytes, the size of a DWORD. The expected address shows 8443 written as decimal text.
  compat::RegSetValueEx(key, "ApachePort", 0, compat::REG_DWORD, reinterpret_cast<const compat::BYTE*>(&port), 4);
  compat::RegCloseKey(key);
  EXPECT_EQ(CdiaQuaMaWahl::GetQMVardaURL(), "http://e:8443") << "a number port reads as decimal text";
}

// A short name with no port counts as not installed. Both starts return false, the ICD call opens
// nothing, and no message line is shown.
TEST_F(QuaMa, NotInstalledAnywhereIsFalseAndSilent) {
  Put(HKEY_LOCAL_MACHINE, kVarda, "ServerNameShort", "qmserver");  // no port: not installed
  EXPECT_FALSE(MoxStartQuaMa(nullptr));
  EXPECT_FALSE(MoxQuaMaDashboard(nullptr));
  MoxQMShowICD("K02.1");
  EXPECT_TRUE(m_shell->calls.empty());
  EXPECT_TRUE(m_host->Lines().empty());
}

// The rectangle 100,50 to 1380,1010 becomes resX=1280 (1380-100) and resY=960 (1010-50), with the
// top-left corner as x and y. The sized start leaves the stopped service as it was and shows no
// busy line.
TEST_F(QuaMa, SizedStartOpensTheRectangleAndWakesNoService) {
  Installed();
  Put(HKEY_LOCAL_MACHINE, kTomcatKey, "DisplayName", "Tomcat");
  ASSERT_TRUE(compat::InstallService("QMVTomcat", compat::SERVICE_STOPPED).ok());
  const compat::RECT rect{100, 50, 1380, 1010};
  EXPECT_TRUE(MoxStartQuaMaRect(nullptr, &rect));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"open http://qmserver:8080/?resX=1280&resY=960&x=100&y=50"}));
  EXPECT_EQ(compat::ServiceState("QMVTomcat"), compat::SERVICE_STOPPED);
  EXPECT_TRUE(m_host->Lines().empty());
}

// The whole start brings both a stopped service and a paused one to running and shows one
// non-halting busy line. The dashboard then opens its page under the same base address.
TEST_F(QuaMa, WholeStartAndDashboardWakeStoppedAndPausedServices) {
  Installed();
  Put(HKEY_LOCAL_MACHINE, kTomcatKey, "DisplayName", "Tomcat");
  ASSERT_TRUE(compat::InstallService("QMVTomcat", compat::SERVICE_STOPPED).ok());
  ASSERT_TRUE(compat::InstallService("QMVPostgreSQL", compat::SERVICE_PAUSED).ok());
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  EXPECT_EQ(compat::ServiceState("QMVTomcat"), compat::SERVICE_RUNNING);
  EXPECT_EQ(compat::ServiceState("QMVPostgreSQL"), compat::SERVICE_RUNNING);
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"KeinHalt|Kelto PLANORA|Starte Kelto PLANORA Server..."}));
  EXPECT_TRUE(MoxQuaMaDashboard(nullptr));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"open http://qmserver:8080",
                                                "open http://qmserver:8080/faces/pages/dashboard/dashboardExtern.xhtml"}));
}

// The start still returns true and opens the program, but without the key under kTomcatKey no
// service is started.
TEST_F(QuaMa, ServicesStayAloneWithoutTheWebServerKey) {
  Installed();
  ASSERT_TRUE(compat::InstallService("QMVTomcat", compat::SERVICE_STOPPED).ok());
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  EXPECT_EQ(compat::ServiceState("QMVTomcat"), compat::SERVICE_STOPPED);
  EXPECT_TRUE(m_host->Lines().empty()) << "no busy notice either";
}

// The code is percent-encoded as a query value. Letters, digits and the dot pass unchanged, while
// "!", "&", "=", space and "#" become %21, %26, %3D, %20 and %23. A code therefore cannot add
// parameters or a fragment to the address.
TEST_F(QuaMa, IcdCodeIsAQueryValue) {
  Installed();
  MoxQMShowICD("K02.1");
  MoxQMShowICD("B95.2!");
  MoxQMShowICD("A&b=c #");
  EXPECT_EQ(Opened(), (std::vector<std::string>{"open http://qmserver:8080/exchange/icd?code=K02.1",
                                                "open http://qmserver:8080/exchange/icd?code=B95.2%21",
                                                "open http://qmserver:8080/exchange/icd?code=A%26b%3Dc%20%23"}));
}

// With no web installation in the registry, the start falls back to the shortcut file on the
// common desktop. The shortcut's target, arguments and working folder become the shell call's
// file, parameters and directory. The same arguments are what GetQuaMaURL returns.
TEST_F(QuaMa, QuaMaSoftShortcutOnTheCommonDesktop) {
  const std::string link = compat::GetSpecialFolderPath(compat::CSIDL_COMMON_DESKTOPDIRECTORY) + "QuaMaSoft.lnk";
  EXPECT_EQ(link, "C:\\Users\\Public\\Desktop\\QuaMaSoft.lnk");
  ASSERT_TRUE(compat::WriteShellLink(link, {"C:\\QMS\\client.exe", "http://qms/handbuch", "C:\\QMS"}).ok());
  // A start value is present in the registry, yet the expectations show that the shortcut, not
  // this value, decides what is opened.
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\QuaMaMed\\QuaMaSoft-Client", "Start", "http://never-asked/");
  EXPECT_TRUE(MoxStartQuaMa(nullptr));
  ASSERT_EQ(m_shell->calls.size(), 1u);
  EXPECT_EQ(m_shell->calls[0].file, "C:\\QMS\\client.exe");
  EXPECT_EQ(m_shell->calls[0].parameters, "http://qms/handbuch");
  EXPECT_EQ(m_shell->calls[0].directory, "C:\\QMS");
  EXPECT_EQ(CdiaQuaMaWahl::GetQuaMaURL(), "http://qms/handbuch");
}

// The installation value plus a stopped database service is enough for the service to be started
// and a busy line shown. With no shortcut and no web address there is still nothing to open, so
// the start returns false.
TEST_F(QuaMa, QuaMaSoftServicesWokenWhenInstalled) {
  Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\QuaMaSoft", "Installation", "C:\\QMS");
  ASSERT_TRUE(compat::InstallService("QuaMaSoft MySQL Server", compat::SERVICE_STOPPED).ok());
  EXPECT_FALSE(MoxStartQuaMa(nullptr)) << "services alone do not make a program to open";
  EXPECT_EQ(compat::ServiceState("QuaMaSoft MySQL Server"), compat::SERVICE_RUNNING);
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"KeinHalt|QM|Starte QM-Server..."}));
}

// A shortcut on the user's own desktop also supplies an address. Once the web installation values
// exist, GetQuaMaURL returns the web address instead.
TEST_F(QuaMa, UserDesktopShortcutNamesTheDocumentAddress) {
  EXPECT_EQ(CdiaQuaMaWahl::GetQuaMaURL(), "");
  ASSERT_TRUE(compat::WriteShellLink(compat::GetSpecialFolderPath(compat::CSIDL_DESKTOPDIRECTORY) +
                                         "QuaMaSoft QM-Handbuch.lnk",
                                     {"C:\\QMS\\hb.exe", "http://qms/hb", ""})
                  .ok());
  EXPECT_EQ(CdiaQuaMaWahl::GetQuaMaURL(), "http://qms/hb");
  Installed();
  EXPECT_EQ(CdiaQuaMaWahl::GetQuaMaURL(), "http://qmserver:8080") << "the web-based program comes first";
}

// Lists 46, 36, 228 and 128 map to the subfolder. " 36" with a leading space counts as 36, while
// "1280" does not count as 128, so the whole value decides rather than its start. Anything else,
// including empty text, gets the base folder.
TEST_F(QuaMa, ListFolders) {
  for (const char* list : {"46", "36", "228", "128", " 36"})
    EXPECT_EQ(CdiaQuaMaWahl::GetQMPath(list), "C:\\Mox\\Data\\qm\\MDR Labor\\") << list;
  for (const char* list : {"47", "", "x", "1280"}) EXPECT_EQ(CdiaQuaMaWahl::GetQMPath(list), "C:\\Mox\\Data\\qm\\") << list;
}

// ---- staff export -----------------------------------------------------------

class StaffExport : public QuaMa {
 protected:
  // The export file lies in the exchange folder below the install folder that InstallFolder
  // registers.
  static constexpr const char* kFile = "C:\\Programme\\QMV\\qmvarda\\exchange\\empexch.csv";
  // Without this value the export cannot find its folder and fails with the folder message, as
  // FailuresAreNamed shows.
  void InstallFolder() {
    Put(HKEY_LOCAL_MACHINE, "SOFTWARE\\ej-technologies\\install4j\\installations", "instdir1654-6449-3063-6204",
        "C:\\Programme\\QMV");
  }
  // Writes one staff record. The address and mnemonic numbers are derived from nr, so M1 in the
  // export belongs to record 1.
  void Staff(const std::string& nr, const std::string& active, const std::string& first, const std::string& last,
             const std::string& birth = "", const std::string& extra = "") {
    CZPersonalAdr p;
    p.m_PersNr = nr, p.m_AdrNr = "A" + nr, p.m_Aktiv = active, p.m_Vorname = first, p.m_Name = last;
    p.m_GebDatum = birth, p.m_Mnemo = "M" + nr, p.m_Titel = extra;
    // Every record gets the same padded email and phone texts. The expected lines show them
    // trimmed, and the phone numbers reduced to digits: "030 / 123-4" becomes 0301234.
    p.m_EMail = " " + nr + "@praxis.de ", p.m_TelPrivat = "030 / 123-4", p.m_TelGeschaeft = "040 5", p.m_TelMobil = "0170";
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
    // after a failed write.
    ASSERT_EQ(p.Write(), kKtOk);
  }
  // First line of every export, written even when no record qualifies.
  static constexpr const char* kHeader = "\"firstname\";\"lastname\";\"title\";\"code\";\"birthdt\";\"email\";\"phone\";\"mobile\"\n";
};

// Only records whose active flag is "1" and that have both names are exported; flags "0" and "2"
// are left out. The title "Prof. Dr. med. dent. habil. X" is cut after 24 characters, ending in
// "hab".
TEST_F(StaffExport, OnlyActiveStaffWithBothNames) {
  InstallFolder();
  Staff("1", "1", "Anna", "Berg", "19800307", "Dr.");
  Staff("2", "0", "Inaktiv", "Person");
  Staff("3", "1", "", "OhneVorname");
  Staff("4", "1", "OhneName", "");
  Staff("5", "2", "Status", "Zwei");
  Staff("6", "1", "Jörg"_ansi, std::string(55, 'N'), "", "Prof. Dr. med. dent. habil. X");
  EXPECT_TRUE(MoxQMExportPersonal());
  EXPECT_EQ(testkit::ReadFileBytes(Native(kFile)),
            std::string(kHeader) +
                "\"Anna\";\"Berg\";\"Dr.\";\"M1\";\"07-03-1980\";\"1@praxis.de\";\"0301234\";\"0405\"\n"
                "\"J\xC3\xB6rg\";\"" + std::string(50, 'N') + "\";\"Prof. Dr. med. dent. hab\";\"M6\";\"\";\"6@praxis.de\";\"0301234\";\"0405\"\n")
      << "cut at 30/50/24 characters, UTF-8, day-first date";
  // A successful export shows no message line.
  EXPECT_TRUE(m_host->Lines().empty());
}

// The old, longer content is gone afterwards, so the file is replaced as a whole rather than
// overwritten in place.
TEST_F(StaffExport, HeaderAloneWhenNobodyIsExported) {
  InstallFolder();
  Staff("1", "0", "Anna", "Berg");
  testkit::WriteFileBytes(Native(kFile), "old content that is longer than the header line\n");
  EXPECT_TRUE(MoxQMExportPersonal());
  EXPECT_EQ(testkit::ReadFileBytes(Native(kFile)), kHeader);
}

// A quote inside a field is doubled. CR and LF each become a space, so "Be\r\nrg" turns into "Be
// rg" with two spaces.
TEST_F(StaffExport, QuotesAndLineBreaksCannotBreakTheRecord) {
  InstallFolder();
  Staff("1", "1", "An\"na", "Be\r\nrg");
  EXPECT_TRUE(MoxQMExportPersonal());
  EXPECT_EQ(testkit::ReadFileBytes(Native(kFile)),
            std::string(kHeader) + "\"An\"\"na\";\"Be  rg\";\"\";\"M1\";\"\";\"1@praxis.de\";\"0301234\";\"0405\"\n");
}

// The first call fails because the install folder is not in the registry. The second fails because
// a plain file sits where the exchange folder belongs, and that message names the full file path.
// Both lines are error halts.
TEST_F(StaffExport, FailuresAreNamed) {
  Staff("1", "1", "Anna", "Berg");
  EXPECT_FALSE(MoxQMExportPersonal());
  InstallFolder();
  testkit::WriteFileBytes(Native("C:\\Programme\\QMV\\qmvarda\\exchange"), "a file where the folder belongs");
  EXPECT_FALSE(MoxQMExportPersonal());
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{
                                 "HaltE|Mox|Fehler beim Bestimmen des Kelto PLANORA Verzeichnisses!",
                                 std::string("HaltE|Mox|Fehler beim Speichern der Datei '") + kFile + "'!"}));
}

// With the folder known but no staff record at all, the export reports a read error and creates no
// file. When records exist but none qualify, a header-only file is written instead.
TEST_F(StaffExport, NoStaffRecordIsAReadError) {
  InstallFolder();
  EXPECT_FALSE(MoxQMExportPersonal());
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"HaltE|Mox|Fehler beim Lesen der Personaldaten!"}));
  EXPECT_FALSE(std::filesystem::exists(Native(kFile)));
}

}  // namespace
