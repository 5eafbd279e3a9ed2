// The vendor imaging hand-offs: SIDEXIS mailbox records, the Kodak command
// line, the byzz transfer file, and RoentgenVorhanden.
#include <gtest/gtest.h>

#include <filesystem>

#include "compat/CommandLine.h"
#include "compat/NamedLock.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "compat/Registry.h"
#include "host/HostServices.h"
#include "host/Workstation.h"
#include "host/dialog/DialogDriver.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "imaging/vendors/SidexisMailbox.h"
#include "moxfremd/VendorImaging.h"
#include "support/Clock.h"
#include "support/CodePage.h"
#include "testkit/VddsMediaRoot.h"

using namespace support::literals;
using namespace imaging::vendors;

namespace {

// Joins C strings, keeping each one's terminating NUL, so the result has the field layout of a
// mailbox record body without the length and the CR LF.
std::string Bytes(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) out.append(p, std::char_traits<char>::length(p) + 1);  // each with its NUL
  return out;
}

// Uses a recording launcher that answers nothing, a fixed clock, and workstation PLATZ1, so the
// records and command lines written can be compared byte for byte.
class VendorImagingTest : public vddstest::VddsMediaRoot {
 protected:
  void SetUp() override {
    VddsMediaRoot::SetUp();
    m_launcher->answer = [](const std::string&) {};  // the programs answer nothing
    // The A record's date and time fields are taken from this fixed clock.
    ASSERT_TRUE(support::SetFixedNow("20261213101112"));
    ASSERT_TRUE(SetMoxMachineParameter("Name", "PLATZ1"));
    dbLfdWorkstation = "  1";
  }
  void TearDown() override {
    support::ClearFixedNow();
    VddsMediaRoot::TearDown();
  }
  void Put(compat::HKEY root, const char* key, const char* name, const std::string& value) {
    ASSERT_EQ(compat::RegSetString(root, key, name, value), compat::ERROR_SUCCESS);
  }
  // Installs SIDEXIS in three steps: the registry path, an empty sidexis.exe, and the mailbox path
  // stored as parameter wstrntp001. The path may name a folder that does not exist, so a failing
  // write can be tested.
  void InstallSidexis(const std::string& mailbox = "C:\\Sirona\\mailbox.dat") {
    Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sirona Dental Systems\\Paths", "VZSIDEXIS", "C:\\Sirona");
    testkit::WriteFileBytes(Native("C:\\Sirona\\sidexis.exe"), "");
    CZParPool pool;
    ASSERT_TRUE(pool.StoreParam(0, "wstrntp001", mailbox));
  }
  // Installs byzz by its data directory. Passing false leaves byzz.exe out of that directory, so
  // the program has to be found somewhere else.
  void InstallByzz(bool withExe = true) {
    Put(compat::HKEY_LOCAL_MACHINE, "Software\\byteworks\\byzz\\Settings", "DBPath", "C:\\byzz\\Daten");
    std::filesystem::create_directories(Native("C:\\byzz\\Daten"));
    if (withExe) testkit::WriteFileBytes(Native("C:\\byzz\\Daten\\byzz.exe"), "");
  }
  // Adds a patient with surname Klein only, under a number that may hold blanks, leading zeros or
  // path characters.
  void AddPatientNumbered(const std::string& number) {
    CZPatAdr pat;
    pat.m_PatNr = number;
    pat.m_AdrNr = "A" + number;
    pat.m_Name = "Klein";
    ASSERT_EQ(pat.Write(), kKtOk) << pat.LastError();
  }
  std::string ByzzIni() const { return testkit::ReadFileBytes(Native("C:\\byzz\\Daten\\DMTTRANS.INI")); }
};

TEST(SidexisMailbox, RecordLengthCountsEveryByteAndFieldsCannotSplit) {
  // "N" with the eight other fields empty: length, N, nine NULs, CR LF.
  EXPECT_EQ(MailboxRecord({"N", "", "", "", "", "", "", "", ""}), std::string("\x0E\x00N", 3) + std::string(9, '\0') + "\r\n");
  // The NUL, CR and LF inside the field each become a space, so a field can neither end early nor
  // split the record: 2 + 1 + 1 + 5 + 1 + 2 = 12 bytes.
  EXPECT_EQ(MailboxRecord({"A", std::string("x\0y\r\n", 5)}), std::string("\x0C\x00" "A\0x y  \0\r\n", 12));
  // One field adds 5 bytes of overhead (length, NUL, CR LF), so 0xFFFF − 5 characters gives a
  // record of exactly 0xFFFF bytes.
  EXPECT_EQ(MailboxRecord({std::string(0xFFFF - 5, 'x')}).size(), 0xFFFFu);
  // One character more would need a length of 0x10000, so no record is made and the result is
  // empty text.
  EXPECT_EQ(MailboxRecord({std::string(0xFFFF - 4, 'x')}), "") << "longer than the 16-bit length can say";
}

TEST(SidexisMailbox, ReaderTakesRecordsBackAndRefusesLengthsThatDoNotMatch) {
  std::string two = MailboxRecord({"N", "M\x81ller", ""}) + MailboxRecord({"A", "1"});
  auto records = ReadMailbox(two);
  ASSERT_TRUE(records) << records.error().message;
  EXPECT_EQ(*records, (std::vector<std::vector<std::string>>{{"N", "M\x81ller", ""}, {"A", "1"}}));
  // An empty mailbox reads as no records, not as an error.
  EXPECT_TRUE(ReadMailbox("")->empty());

  // 2 + 1 + 1 + 3 + 1 + 2 = 10 bytes; the cases below alter this record.
  std::string good = MailboxRecord({"N", "abc"});  // 10 bytes
  struct Case {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"length one short", std::string("\x09\x00", 2) + good.substr(2)},
      {"length beyond the end", std::string("\x0B\x00", 2) + good.substr(2)},
      {"no NUL before CR LF", std::string("\x09\x00N\0abc\r\n", 9)},
      {"too short for a field", std::string("\x04\x00\r\n", 4)},
      {"a lone byte", good + "\x01"},
  };
  for (const auto& c : cases) {
    auto r = ReadMailbox(c.bytes);
    ASSERT_FALSE(r) << c.why;
    EXPECT_NE(r.error().message.find("does not match"), std::string::npos) << c.why;
  }
  // The error names the record and its starting byte, here the second record right after the first
  // record's 10 bytes.
  EXPECT_NE(ReadMailbox(good + cases[0].bytes).error().message.find("record 2 at byte 10"), std::string::npos);
}

TEST(SidexisMailbox, PractitionerShortNames) {
  struct Case {
    const char *title, *first, *surname, *expected, *why;
  } cases[] = {
      {"Dr.", "Anna", "Meier", "Dr. A. Meier", "3 + 5 + 4 = 12 fits exactly"},
      {"Dr.", "Anna", "Meierh", "Dr. Meierh", "3 + 6 + 4 = 13: no initial"},
      {"Dr.", "Anna", "Meierhoff", "Meierhoff", "3 + 9 = 12 is not below 12: surname alone"},
      {"Dr.", "", "Berg", "Dr. Berg", "no first name"},
      {"", "Anna", "Schmidt", "A. Schmidt", "no title"},
      {"", "Anna", "Schmidtbauer", "Schmidtbauer", "12 + 3 > 12"},
      {"", "", "Sehrlangername", "Sehrlangerna", "cut to 12"},
      {"", "", "", "", "nothing"},
  };
  // Each case checks the 12-character limit: first the initial is dropped, then the title, and a
  // surname alone that is still too long is cut to 12.
  for (const auto& c : cases) EXPECT_EQ(PraktikerKurzname(c.title, c.first, c.surname), c.expected) << c.why;
}

TEST_F(VendorImagingTest, SidexisGetsAnNAndAnARecordInCodePage850AndIsStartedAlone) {
  AddPatient();
  InstallSidexis();
  ChangePatient([](CZPatAdr& p) { p.m_Name = "Müller-Lüdenscheidt-Wolfsbergerhausen"_ansi; });  // 37 characters
  // The mailbox already holds bytes, and the expected contents keep them, so new records are
  // appended and nothing is overwritten.
  testkit::WriteFileBytes(Native("C:\\Sirona\\mailbox.dat"), "old");
  ASSERT_TRUE(Pat2Sidexis("1001"));
  // SIDEXIS gets no arguments; the patient reaches it only through the mailbox.
  ASSERT_EQ(m_launcher->commandLines, std::vector<std::string>{"\"C:\\Sirona\\sidexis.exe\""});

  const std::string surname = "M\x81ller-L\x81" "denscheidt-Wolfsbergerh";  // 32 characters, CP850
  std::string n = MailboxRecord({"N", surname, "Eva", "29.02.1980", "1001", "F", "Dr. A. Berg", "\\\\PLATZ1\\PM",
                                 "\\\\*\\SIDEXIS"});
  // The A record repeats the patient fields and adds the workstation name, date and time, and an
  // empty last field.
  std::string a = MailboxRecord({"A", surname, "Eva", "29.02.1980", "1001", "PLATZ1", "13.12.2026", "10:11:12",
                                 "\\\\PLATZ1\\PM", "\\\\*\\SIDEXIS", ""});
  std::string mailbox = testkit::ReadFileBytes(Native("C:\\Sirona\\mailbox.dat"));
  EXPECT_EQ(mailbox, "old" + n + a);
  // Checks field by field that the N record body is exactly its NUL-terminated fields followed by
  // CR LF.
  EXPECT_EQ(n.substr(2), Bytes({"N", surname.c_str(), "Eva", "29.02.1980", "1001", "F", "Dr. A. Berg",
                                "\\\\PLATZ1\\PM", "\\\\*\\SIDEXIS"}) + "\r\n");
  EXPECT_TRUE(m_host->Lines().empty());
}

TEST_F(VendorImagingTest, SidexisFailuresStartNothing) {
  AddPatient();
  EXPECT_FALSE(Pat2Sidexis("1001")) << "not installed";
  InstallSidexis("C:\\NoFolder\\mailbox.dat");
  // The mailbox folder is missing, so the write fails and nothing is started.
  EXPECT_FALSE(Pat2Sidexis("1001")) << "mailbox cannot be written";
  InstallSidexis();
  EXPECT_FALSE(Pat2Sidexis("9999")) << "no patient";
  {
    // While another holder owns the "Sidexis" lock the hand-off fails with the message below; the
    // lock is released at the end of this block.
    compat::NamedLock other("Sidexis");
    ASSERT_TRUE(other.TryLock());
    EXPECT_FALSE(Pat2Sidexis("1001"));
  }
  EXPECT_EQ(m_host->Lines(), std::vector<std::string>{
                                 "HaltE|Mox|Sidexis-Anbindung wird bereits von einer anderen Mox-Instanz verwendet!"});
  EXPECT_TRUE(m_launcher->commandLines.empty());
  // After every failure above the mailbox file was never created and no program was launched.
  EXPECT_FALSE(std::filesystem::exists(Native("C:\\Sirona\\mailbox.dat")));

  // The SIDEXIS 4 location is the second place looked at.
  std::filesystem::remove(Native("C:\\Sirona\\sidexis.exe"));
  // With no sidexis.exe in the first location, the program is taken from the XG folder below the
  // SIDEXIS 4 install location.
  Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Sirona\\SIDEXIS4", "InstallLocation", "C:\\S4");
  testkit::WriteFileBytes(Native("C:\\S4\\XG\\sidexis.exe"), "");
  EXPECT_TRUE(Pat2Sidexis("1001"));
  EXPECT_EQ(m_launcher->commandLines, std::vector<std::string>{"\"C:\\S4\\XG\\sidexis.exe\""});
}

TEST_F(VendorImagingTest, KodakGetsThreeQuotedArgumentsThatNoNameCanSplit) {
  AddPatient();
  Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Mox", "TWExeDir", "C:\\Program Files\\Kodak");
  testkit::WriteFileBytes(Native("C:\\Program Files\\Kodak\\tw.exe"), "");
  ASSERT_TRUE(Pat2Kodak("1001"));
  ASSERT_EQ(m_launcher->commandLines.size(), 1u);
  EXPECT_EQ(m_launcher->commandLines[0],
            "\"C:\\Program Files\\Kodak\\tw.exe\" \"-PC:\\Mox\\Data\\Kodak\\1001\" \"-N1001 - Müller, Eva\""_ansi);
  EXPECT_TRUE(std::filesystem::is_directory(Native("C:\\Mox\\Data\\Kodak\\1001")));

  ChangePatient([](CZPatAdr& p) {
    // A name holding quotes, backslashes and a "-P" text must still leave exactly three arguments
    // once the line is split again.
    p.m_Name = "Ha\"ll\\\" -Pevil o";
    p.m_Vorname = std::string(70, 'x');
  });
  ASSERT_TRUE(Pat2Kodak("1001"));
  auto args = compat::CommandLineToArgv(m_launcher->commandLines.at(1));
  ASSERT_EQ(args.size(), 3u) << m_launcher->commandLines[1];
  EXPECT_EQ(args[0], "C:\\Program Files\\Kodak\\tw.exe");
  EXPECT_EQ(args[1], "-PC:\\Mox\\Data\\Kodak\\1001");
  // Quotes and backslashes come through as plain characters of the third argument, which is cut to
  // 66 characters.
  EXPECT_EQ(args[2], ("-N1001 - Ha\"ll\\\" -Pevil o, " + std::string(70, 'x')).substr(0, 66));
}

TEST_F(VendorImagingTest, KodakMessagesAndPatientNumbers) {
  AddPatient();
  // No Kodak location is registered, which gives the first message below.
  EXPECT_FALSE(Pat2Kodak("1001"));
  Put(compat::HKEY_CLASSES_ROOT, "TROPHY", "InstallDir", "C:\\Trophy\\");
  // An install directory under HKEY_CLASSES_ROOT\TROPHY is found, but tw.exe is not yet there,
  // which gives the second message.
  EXPECT_FALSE(Pat2Kodak("1001"));
  EXPECT_EQ(m_host->Lines(), (std::vector<std::string>{"HaltE|Mox|Kann Kodak-Installation nicht finden!",
                                                       "HaltE|Mox|Kann Kodak-Programm nicht finden!"}));
  testkit::WriteFileBytes(Native("C:\\Trophy\\tw.exe"), "");
  AddPatientNumbered(" 00123");
  ASSERT_TRUE(Pat2Kodak(" 00123"));
  // The leading blank of " 00123" is dropped but its zeros stay, both in the folder and in the
  // name argument.
  EXPECT_EQ(m_launcher->commandLines.at(0),
            "\"C:\\Trophy\\tw.exe\" \"-PC:\\Mox\\Data\\Kodak\\00123\" \"-N00123 - Klein\"");
  // A number that would name another folder is not used as one.
  AddPatientNumbered("..\\..\\Temp");
  // A number with path parts is refused before anything starts, so the launcher still holds only
  // the one earlier command line.
  EXPECT_FALSE(Pat2Kodak("..\\..\\Temp"));
  EXPECT_EQ(m_launcher->commandLines.size(), 1u);
}

TEST_F(VendorImagingTest, ByzzTransferFileHoldsTheKeysInOrder) {
  AddPatient();
  InstallByzz();
  ChangePatient([](CZPatAdr& p) {
    p.m_NamensZusatz = "Freifrau";
    // The info holds CR LF followed by a key-like text.
    p.m_Info = "Allergie\r\nNEWDATA=0";
  });
  ASSERT_TRUE(Pat2byzz("1001"));
  // CR LF in the info becomes two spaces, so "NEWDATA=0" stays inside PINFO and cannot become its
  // own key. FIELDS lists the keys written, and NEWDATA=1 comes last.
  EXPECT_EQ(ByzzIni(),
            "[Mox]\r\nPNAME=Müller\r\nPGEBDAT=29.02.1980\r\nPNR=1001\r\nPVORNAME=Eva\r\nPTITEL=Prof.\r\n"
            "PZUSATZ=Freifrau\r\nPINFO=Allergie  NEWDATA=0\r\nFIELDS=PNAME;PGEBDAT;PNR;PVORNAME;PTITEL;PZUSATZ;PINFO\r\n"
            "NEWDATA=1\r\n"_ansi);
  EXPECT_EQ(m_launcher->commandLines, std::vector<std::string>{"\"C:\\byzz\\Daten\\byzz.exe\""});

  // Rewritten key by key: the optional keys of the earlier hand-off stay, FIELDS tells what is current.
  AddPatientNumbered(" 00123");
  ASSERT_TRUE(Pat2byzz(" 00123"));
  // Here blanks and leading zeros are both dropped, so " 00123" becomes "123", unlike the Kodak
  // folder name.
  EXPECT_EQ(compat::profile::ReadString("C:\\byzz\\Daten\\DMTTRANS.INI", "Mox", "PNR"), "123");
  // A patient with only name, birth date and number gives a FIELDS of just those three keys.
  EXPECT_EQ(compat::profile::ReadString("C:\\byzz\\Daten\\DMTTRANS.INI", "Mox", "FIELDS"), "PNAME;PGEBDAT;PNR");
}

TEST_F(VendorImagingTest, ByzzAsksForTheProgramAndRegistersTheChoice) {
  AddPatient();
  // Without a data directory the hand-off fails before the program is looked for, so no dialog
  // appears.
  EXPECT_FALSE(Pat2byzz("1001")) << "no data directory: nothing asked";
  InstallByzz(false);
  // The registered open command, "%1" and doubled quotes removed.
  testkit::WriteFileBytes(Native("C:\\byzz\\prog\\byzz.exe"), "");
  // The program is taken from the open command of byzz.Document when there is no byzz.exe in the
  // data directory.
  Put(compat::HKEY_CLASSES_ROOT, "byzz.Document\\shell\\open", "command", "C:\\byzz\\prog\\byzz.exe \"%1\"  ");
  ASSERT_TRUE(Pat2byzz("1001"));
  EXPECT_EQ(m_launcher->commandLines.back(), "\"C:\\byzz\\prog\\byzz.exe\"");

  // Nothing found: the user is asked; an unattended confirm of the default name finds nothing.
  compat::RegDeleteTree(compat::HKEY_CLASSES_ROOT, "byzz.Document");
  // With no dialog driver the default name is confirmed, no file by that name exists, and the
  // hand-off fails with the message below.
  EXPECT_FALSE(Pat2byzz("1001"));
  EXPECT_EQ(m_host->Lines(), std::vector<std::string>{"HaltE|Mox|Kann byzz-Programm nicht finden!"});

  testkit::WriteFileBytes(Native("C:\\Elsewhere\\byzz.exe"), "");
  auto driver = std::make_shared<host::CScriptedDialogDriver>();
  // The scripted dialog answers the file choice with a path that does exist, so the hand-off goes
  // through with that program.
  driver->Set("FileName", "C:\\Elsewhere\\byzz.exe");
  host::CurrentHost().dialogs = driver;
  ASSERT_TRUE(Pat2byzz("1001"));
  EXPECT_TRUE(driver->Errors().empty());
  EXPECT_EQ(m_launcher->commandLines.back(), "\"C:\\Elsewhere\\byzz.exe\"");
  EXPECT_EQ(compat::profile::ReadString("C:\\byzz\\Daten\\DMTTRANS.INI", "Mox", "PNAME"), "Müller"_ansi);
  // Registered, so the next hand-off asks nothing.
  host::CurrentHost().dialogs = nullptr;
  m_host->Boxes().Clear();
  ASSERT_TRUE(Pat2byzz("1001"));
  EXPECT_TRUE(m_host->Lines().empty());
}

TEST_F(VendorImagingTest, ByzzGuardAndMissingPatientWriteNothing) {
  InstallByzz();
  // No patient yet, so the hand-off fails.
  EXPECT_FALSE(Pat2byzz("1001"));
  AddPatient();
  compat::NamedLock other("byzz");
  ASSERT_TRUE(other.TryLock());
  EXPECT_FALSE(Pat2byzz("1001"));
  EXPECT_EQ(m_host->Lines(),
            std::vector<std::string>{"HaltE|Mox|byzz-Anbindung wird bereits von einer anderen Mox-Instanz verwendet!"});
  // The lock held by another instance stops the hand-off before DMTTRANS.INI is written or byzz is
  // started.
  EXPECT_FALSE(std::filesystem::exists(Native("C:\\byzz\\Daten\\DMTTRANS.INI")));
  EXPECT_TRUE(m_launcher->commandLines.empty());
}

TEST_F(VendorImagingTest, RoentgenVorhandenListsTheInstalledProgramsInItsOrder) {
  EXPECT_EQ(RoentgenVorhanden(), "");
  InstallSidexis();
  RegisterProgram("IMG", "C:\\Img\\img.exe");
  (void)compat::profile::WriteString("VDDS_MMI.INI", "BVS", "NAME1", "IMG");
  // SIDEXIS and a program listed in the BVS section of VDDS_MMI.INI give two letters.
  EXPECT_EQ(RoentgenVorhanden(), "vs");
  InstallByzz(false);
  Put(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Keltowerk\\Mox", "TWExeDir", "C:\\Kodak");
  // Each letter has a fixed place in the result whatever the install order, and Kodak counts only
  // once tw.exe exists in TWExeDir.
  EXPECT_EQ(RoentgenVorhanden(), "bvs") << "Kodak without its program file";
  testkit::WriteFileBytes(Native("C:\\Kodak\\tw.exe"), "");
  EXPECT_EQ(RoentgenVorhanden(), "bkvs");
  EXPECT_TRUE(m_host->Lines().empty());
}

}  // namespace
