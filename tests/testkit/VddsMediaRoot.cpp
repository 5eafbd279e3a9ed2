/*
 * Supports tests of the media hand-off: a fixture on a practice database whose process launcher
 * answers instead of running programs. AnsweringLauncher records each command line and the
 * transfer file's content, then writes the answer a program would leave in that file.
 * VddsMediaRoot installs that launcher through MakeServices, records message boxes, registers
 * programs in VDDS_MMI.INI, and writes one sample patient that tests can change and hand over.
 */
#include "testkit/VddsMediaRoot.h"

#include <filesystem>

#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "host/records/EGKVersichertenstammdaten.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZPersonal.h"
#include "host/records/ZVDesc.h"
#include "support/CodePage.h"

namespace vddstest {

support::Result<std::shared_ptr<compat::IProcess>> AnsweringLauncher::Start(const compat::ProcessStart& start) {
  commandLines.push_back(start.commandLine);
  if (failStart) return support::MakeError(support::Errc::NotFound, "no such program");
  // The transfer file is the last space-separated token: "C:\\P\\x.exe C:\\Mox\\Temp\\a.ini" gives
  // "C:\\Mox\\Temp\\a.ini"; with no space the whole line is used.
  std::string file = start.commandLine.substr(start.commandLine.rfind(' ') + 1);
  // The file is read before the answer is written, so transferBytes holds exactly what the caller
  // wrote.
  transferBytes.push_back(testkit::ReadFileBytes(compat::MapPath(file)));
  if (answer) {
    // A custom answer replaces the default, which sets ERRORLEVEL 0 and READY 1 in section
    // PATIENT.
    answer(file);
  } else {
    (void)compat::profile::WriteString(file, "PATIENT", "ERRORLEVEL", "0");
    (void)compat::profile::WriteString(file, "PATIENT", "READY", "1");
  }
  // The returned process has already ended with exit code 0.
  return std::shared_ptr<compat::IProcess>(std::make_shared<testkit::FakeProcess>(0));
}

compat::Services VddsMediaRoot::MakeServices() {
  compat::Services s = PracticeDbRoot::MakeServices();
  // Starts from the base bundle so that only the process launcher changes.
  s.processes = m_launcher;
  return s;
}

void VddsMediaRoot::SetUp() {
  PracticeDbRoot::SetUp();
  m_host = std::make_unique<testkit::RecordingHost>();
  // The message boxes are recorded only from here on, after the practice database is open; the
  // Temp folder is created ready for transfer files.
  std::filesystem::create_directories(compat::MapPath("C:\\Mox\\Temp"));
}

void VddsMediaRoot::RegisterProgram(const std::string& key, const std::string& patDatImport) {
  ASSERT_TRUE(compat::profile::WriteString("VDDS_MMI.INI", key, "PatDatImport", patDatImport).ok());
  std::string lower = patDatImport;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // ".exe" is found case-insensitively but cut from the original: "C:\\P\\Bild.EXE /x" gives
  // "C:\\P\\Bild.EXE".
  std::string exe = patDatImport.substr(0, lower.find(".exe") + 4);
  // An empty file is created at the program's path, so that path exists on disk.
  testkit::WriteFileBytes(compat::MapPath(exe), "");
}

void VddsMediaRoot::AddPatient() {
  using support::Ansi;
  // The employer A9 is written first; the patient below refers to it through m_ArbgAdrNr.
  CZAdr employer;
  employer.m_AdrNr = "A9";
  employer.m_Name = Ansi("Bäckerei Korn");
  ASSERT_EQ(employer.Write(), kKtOk);

  CZPersonalAdr person;
  person.m_PersNr = "P1";
  person.m_AdrNr = "A7";
  person.m_Titel = "Dr.";
  person.m_Vorname = "Anna";
  person.m_Name = "Berg";
  ASSERT_EQ(person.Write(), kKtOk) << person.LastError();
  // Links person P1 to the patient through L1.
  CZLeb leb;
  leb.m_LebId = "L1";
  leb.m_GueltigAb = "20000101";
  leb.m_PersNr = "P1";
  ASSERT_EQ(leb.Write(), kKtOk);

  CZPatAdr pat;
  pat.m_PatNr = "1001";
  pat.m_AdrNr = "A1";
  pat.m_LfdNr = "77";
  pat.m_ArbgAdrNr = "A9";
  pat.m_LebId = "L1";
  pat.m_Name = Ansi("Müller");
  pat.m_NamensVorsatz = "von";
  pat.m_Vorname = "Eva";
  pat.m_Titel = "Prof.";
  pat.m_Anrede = "Frau";
  pat.m_Geschlecht = "f";
  // Field values include a 29 February birth date, text passed through Ansi for the umlauts and ß,
  // punctuation in the phone numbers, and spaces around the e-mail.
  pat.m_GebDatum = "19800229";
  pat.m_Strasse = Ansi("Hauptstraße 5");
  pat.m_Ort = "Ulm";
  pat.m_PLZ = "89073";
  pat.m_Land = "D";
  pat.m_Beruf = "Lehrerin";
  pat.m_TelPrivat = "0731 / 12-34";
  pat.m_TelMobil = "+49 170 555";
  pat.m_EMail = " eva@example.org ";
  ASSERT_EQ(pat.Write(), kKtOk) << pat.LastError();

  SEGKVersichertenstammdaten card;
  card.m_Versicherten_ID = "A123456789";
  CZVDesc desc;
  desc.m_PatNr = "1001";
  desc.m_LfdNr = "1";
  desc.m_GueltigAb = "20000101";
  desc.m_KasNr = "4711";
  desc.m_KasName = "AOK Ulm";
  desc.m_IkNummer = "108018007";
  desc.m_VersNr = "V99";
  desc.m_VStatus = "5";
  // The card data is stored as text in the insurance record of patient 1001.
  desc.m_EGKDaten = EGKVersichertenstammdatenToString(card);
  ASSERT_EQ(desc.Write(), kKtOk) << desc.LastError();
}

void VddsMediaRoot::ChangePatient(const std::function<void(CZPatAdr&)>& change) {
  CZPatAdr pat;
  pat.m_PatNr = "1001";
  // Reads patient 1001 by key before the change; AddPatient has to run first.
  ASSERT_EQ(pat.GetByK1(), kKtOk);
  change(pat);
  ASSERT_EQ(pat.Rewrite(), kKtOk);
}

std::vector<std::string> VddsMediaRoot::TempFiles() const {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overload makes a missing Temp folder give an empty list, in directory order.
  for (const auto& e : std::filesystem::directory_iterator(compat::MapPath("C:\\Mox\\Temp"), ec))
    out.push_back(e.path().filename().string());
  return out;
}

}  // namespace vddstest
