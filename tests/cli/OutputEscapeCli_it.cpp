// Values from outside programs and files in the CLI's name=value and record
// output: a line break inside one is shown escaped and never starts a line
// of its own, whichever command prints it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "testkit/DemoRootCli.h"
#include "testkit/LoopbackSim.h"

namespace {

namespace fs = std::filesystem;

class OutputEscapeCli : public testkit::DemoRootCli {
 protected:
  // A record of the Bundesbank's bank-code file (168 columns), as the
  // bank-data library reads it from its folder.
  static std::string BankRecord(const std::string& blz, const std::string& name, const std::string& bic) {
    // resize pads short text with spaces and cuts longer text, so each field fills exactly its
    // width.
    auto pad = [](std::string text, size_t width) {
      text.resize(width, ' ');
      return text;
    };
    // With an 8-digit code, the widths add up to 8+1+58+5+35+27+5+11+2+6+1+1+8 = 168 columns,
    // followed by CR LF.
    return blz + "1" + pad(name, 58) + "10591" + pad("Berlin", 35) + pad("BBk Berlin", 27) + "     " + pad(bic, 11) +
           "09" + "000001" + "U" + "0" + "00000000" + "\r\n";
  }
  // A member, so the loopback simulator started in a row's setUp lambda stays alive for the CLI
  // call that follows.
  std::unique_ptr<testkit::LoopbackSim> m_ident;
};

// Every piece of the output between line ends (CR or LF).
std::vector<std::string> Pieces(const std::string& out) {
  // Starts with one empty piece and opens a new one at each CR or LF, so "a\r\nb" gives "a", ""
  // and "b", and no line end can hide a forged line start.
  std::vector<std::string> pieces(1);
  for (char c : out) {
    if (c == '\r' || c == '\n') pieces.emplace_back();
    else pieces.back() += c;
  }
  return pieces;
}

TEST_F(OutputEscapeCli, ALineBreakInAnOutsideValueIsShownEscapedAndAddsNoLine) {
  const fs::path invoices = Root() / "invoices";
  struct Row {
    const char* what;
    std::function<void()> setUp;
    std::string command;
    std::string shown;   // part of the output
    std::string forged;  // no line of the output starts so
  } rows[] = {
      {"call: the result", [] {}, "call GetVDDSmediaName 'KEY\nforged=1'", "KEY\\nforged=1\n", "forged="},
      {"call: an out value (a registry value)",
       [&] {
         // The registry value holds a real line feed, which the out value must print as \n.
         ASSERT_EQ(Cli("reg add 'HKLM\\SOFTWARE\\Network Associates\\TVD\\VirusScan Enterprise\\CurrentVersion' "
                       "/v szInstallDir /d 'C:\\Scan\nforged=1\\'")
                       .rc,
                   0);
       },
       "call GetFremdProgPath 15", "true\npath=C:\\\\Scan\\nforged=1\\\\scan32.exe\n", "forged="},
      {"call CallVDDSiDENTMethod: the service's answer",
       [&] {
         const fs::path folder = Native("C:\\Mox\\Sim\\VDDSiDENT");
         m_ident = std::make_unique<testkit::LoopbackSim>(testkit::PluginPath("mox-ident"),
                                                          std::vector<std::string>{"--config", (folder / "ident.ini").string()},
                                                          folder);
         // A port of 0 would mean the simulator never came up, so the call would test nothing.
         ASSERT_NE(m_ident->Port(), 0);
       },
       "call CallVDDSiDENTMethod 'Bitte warten' Abfrage PatNr '1001\nforged=1'",
       "\nresult=Patient 1001\\nforged=1: Identifikation bestaetigt\n", "forged="},
      {"advisor import: a member of the answer file",
       [&] {
         ASSERT_EQ(Cli("advisor export 1001 'C:\\Mox\\Temp\\a.xml' --befund x").rc, 0);
         std::string xml = testkit::ReadFileBytes(Native("C:\\Mox\\Temp\\a.xml"));
         const size_t at = xml.find("<befundok>");
         ASSERT_NE(at, std::string::npos) << xml;
         // "<befundok>" is 10 characters long, so the character references for CR and LF go
         // directly after the opening tag.
         xml.insert(at + 10, "&#13;&#10;forged=1");
         testkit::WriteFileBytes(Native("C:\\Mox\\Temp\\a.xml"), xml);
       },
       "advisor import 'C:\\Mox\\Temp\\a.xml'", "\nbefundok=\\r\\nforged=1", "forged="},
      {"sidexis read: a field of a mailbox record (as the imaging program may write it)",
       [&] {
         // The length 20 keeps the NUL bytes that separate the fields. The middle field holds a
         // real CR LF.
         const std::string fields("N\0M\r\nforged=1\0Eva\0\r\n", 20);
         // The first of the two leading bytes is 2 + 20 = 22, the size of the whole file.
         testkit::WriteFileBytes(Root() / "box.dat", std::string{static_cast<char>(2 + fields.size()), '\0'} + fields);
       },
       "sidexis read '" + (Root() / "box.dat").string() + "'", "N\tM\\r\\nforged=1\tEva\n", "forged="},
      {"bank check: the bank's name in the library's directory",
       [&] {
         // The bank name carries a bare CR. If it were unescaped, a piece of the output would
         // start with "bic=EVILBIC".
         testkit::WriteFileBytes(Root() / "plugins" / "blz.txt",
                                 BankRecord("10000000", "Bundesbank\rbic=EVILBIC", "MARKDEF1100"));
       },
       "bank check 10000000 1234567890", "\nname=Bundesbank\\rbic=EVILBIC", "bic=EVILBIC"},
      {"labinvoice import: the name of an invoice file",
       [&] {
         fs::create_directories(invoices);
         // The file name itself contains a line feed, which the rejected= line must show escaped.
         testkit::WriteFileBytes(invoices / "a\nforged=1.xml", "<kein/>");
       },
       "labinvoice import '" + invoices.string() + "'", "rejected=" + invoices.string() + "/a\\nforged=1.xml\n",
       "forged="},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Rows run in order on the same root, so whatever a row sets up stays in place for the rows
    // after it.
    row.setUp();
    const testkit::CliResult r = Cli(row.command);
    EXPECT_NE(r.out.find(row.shown), std::string::npos) << r.out << r.err;
    // No piece between line ends may start with the forged text, whether it came from stdout
    // through a CR or an LF.
    for (const std::string& piece : Pieces(r.out)) EXPECT_NE(piece.rfind(row.forged, 0), 0u) << r.out;
  }
}

}  // namespace
