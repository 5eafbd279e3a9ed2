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


// A word that starts with '-' is an option, never a file: a mistyped option
// must not become a file of patient data (a file named so is given as ./-x).
bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

constexpr const char* kExportUsage = "export: usage: moxfremd export FILE.json [--force]";
constexpr const char* kImportUsage = "import: usage: moxfremd import FILE.json";

// args holds the words after the command name. --force may stand anywhere, and exactly one file
// name is taken.
int RunExport(const std::vector<std::string>& args) {
  std::string file;
  bool force = false;
  for (const auto& a : args) {
    if (a == "--force") force = true;
    else if (IsOptionWord(a)) return UsageError("export: unknown option " + a + " (" + kExportUsage + ")");
    else if (file.empty()) file = a;
    else return UsageError(kExportUsage);
  }
  if (file.empty()) return UsageError(kExportUsage);
  std::error_code ec;
  // Without --force an existing file is refused. With the error_code overload, a failed check
  // counts as "does not exist" instead of throwing.
  if (!force && std::filesystem::exists(std::filesystem::path(file), ec))
    return Failure("export: " + file + " exists; give --force to replace it");
  // The database is opened only after the arguments and the target file have been checked.
  if (!OpenPracticeDatabase("export")) return kExitFailed;
  std::size_t records = 0;
  auto json = host::ExportPracticeJson(dbDatabaseRO, &records);
  // Closed right after the export, so the database is not held open while the file is written.
  host::ClosePracticeDatabase();
  if (!json) return Failure("export: " + json.error().message);
  // The file is written atomically.
  if (auto st = compat::posix::WriteFileAtomic(std::filesystem::path(file), *json); !st)
    return Failure("export: " + st.error().message);
  std::cout << "exported=" << records << "\n";
  return kExitOk;
}

int RunImport(const std::vector<std::string>& args) {
  // Exactly one word, the file name. The file is opened before the database, so an unreadable file
  // never opens it.
  if (args.size() != 1) return UsageError(kImportUsage);
  if (IsOptionWord(args[0])) return UsageError("import: unknown option " + args[0] + " (" + kImportUsage + ")");
  std::ifstream in{std::filesystem::path(args[0]), std::ios::binary};
  if (!in) return Failure("import: cannot read " + args[0]);
  if (!OpenPracticeDatabase("import")) return kExitFailed;
  // stored holds the number of records stored. On error the message adds that nothing was stored.
  auto stored = host::ImportPracticeJson(dbDatabase, in);
  host::ClosePracticeDatabase();
  if (!stored) return Failure("import: " + args[0] + ": " + stored.error().message + " (nothing stored)");
  std::cout << "imported=" << *stored << "\n";
  return kExitOk;
}

// Prints one line per patient: number, full name and birth date, tab-separated, each passed
// through LineField.
int RunPatients(const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("patients: usage: moxfremd patients");
  if (!OpenPracticeDatabase("patients")) return kExitFailed;
  CZPatAdr pat(dbDatabaseRO);
  // Walks key 1 forward-only and reads only the five fields the listing needs.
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
  // Taken before the database is closed. End of file, or not found for an empty table, are normal
  // ends and give exit 0.
  std::string error = pat.LastError();
  host::ClosePracticeDatabase();
  if (st != kKtEndOfFile && st != kKtNotFound) return Failure("patients: " + error);
  return kExitOk;
}

}  // namespace

// Registers the three commands with the help lines the CLI shows.
MOX_CLI_COMMAND("export", "export FILE.json [--force]         write the practice records as JSON (exported=N)", RunExport);
MOX_CLI_COMMAND("import", "import FILE.json                   load practice records (all or nothing)", RunImport);
MOX_CLI_COMMAND("patients", "patients                           list patients: number TAB name TAB birth date", RunPatients);

}  // namespace cli
