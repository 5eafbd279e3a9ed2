// moxfremd export FILE.json / import FILE.json / patients: the practice
// records as JSON and the patient list.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Command.h"
#include "compat/posix/AtomicFile.h"
#include "host/records/KtDatabase.h"
#include "host/records/PracticeJson.h"
#include "host/records/ZPat.h"

namespace cli {
namespace {


int RunExport(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("export: usage: moxfremd export FILE.json");
  if (!OpenPracticeDatabase("export")) return kExitFailed;
  auto json = host::ExportPracticeJson(dbDatabaseRO);
  host::ClosePracticeDatabase();
  if (!json) return Failure("export: " + json.error().message);
  if (auto st = compat::posix::WriteFileAtomic(std::filesystem::path(args[0]), *json); !st)
    return Failure("export: " + st.error().message);
  return kExitOk;
}

int RunImport(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("import: usage: moxfremd import FILE.json");
  std::ifstream in{std::filesystem::path(args[0]), std::ios::binary};
  if (!in) return Failure("import: cannot read " + args[0]);
  if (!OpenPracticeDatabase("import")) return kExitFailed;
  auto stored = host::ImportPracticeJson(dbDatabase, in);
  host::ClosePracticeDatabase();
  if (!stored) return Failure("import: " + args[0] + ": " + stored.error().message + " (nothing stored)");
  std::cout << "imported=" << *stored << "\n";
  return kExitOk;
}

int RunPatients(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("patients: usage: moxfremd patients");
  if (!OpenPracticeDatabase("patients")) return kExitFailed;
  CZPatAdr pat(dbDatabaseRO);
  pat.SetKey(1);
  pat.SetForwardOnly(true);
  pat.SetReadFields({"PatNr", "Name", "NamensVorsatz", "Vorname", "GebDatum"});
  int st = pat.GetAll();
  std::string line;
  for (; st == kKtOk; st = pat.Next()) {
    line = LineField(pat.m_PatNr);
    line += '\t';
    line += LineField(pat.MakeFullName(1));
    line += '\t';
    line += LineField(pat.m_GebDatum);
    line += '\n';
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  std::string error = pat.LastError();
  host::ClosePracticeDatabase();
  if (st != kKtEndOfFile && st != kKtNotFound) return Failure("patients: " + error);
  return kExitOk;
}

}  // namespace

MOX_CLI_COMMAND("export", "export FILE.json                   write the practice records as JSON", RunExport);
MOX_CLI_COMMAND("import", "import FILE.json                   load practice records (all or nothing)", RunImport);
MOX_CLI_COMMAND("patients", "patients                           list patients: number TAB name TAB birth date", RunPatients);

}  // namespace cli
