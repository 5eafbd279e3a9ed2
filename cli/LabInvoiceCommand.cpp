// moxfremd labinvoice import|show|check|convert: lab invoices from the
// terminal. Arguments and output are UTF-8; files are Windows or native paths.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "Command.h"
#include "compat/PathMap.h"
#include "host/KtFiles.h"
#include "host/Paths.h"
#include "host/records/KtDatabase.h"
#include "labinvoice/LabRechAblage.h"
#include "moxfremd/LabRechKZBV.h"
#include "support/CodePage.h"
#include "support/LineEscape.h"

namespace fs = std::filesystem;

namespace {

using support::AnsiToUtf8;
using support::Utf8ToAnsi;

constexpr const char* kUsage =
    "labinvoice import [--vat yes|no|ask] FILE|FOLDER... | show FILE | check FILE | convert IN OUT";

// Derived only so that the inherited IsAuslandOhneMwSt can be called here, which the check
// sub-command prints.
struct Rech : CLabRechKZBV {
  using CLabRechKZBV::IsAuslandOhneMwSt;
};

// Converts the UTF-8 path to ANSI for the reader. On failure it prints the reader's error text,
// converted back to UTF-8 and prefixed with the verb and file, and returns false so that the
// caller exits with kExitFailed.
bool Lies(Rech& rech, const std::string& file, const std::string& verb) {
  if (rech.FromXMLFile(Utf8ToAnsi(file))) return true;
  cli::Failure("labinvoice " + verb + ": " + file + ": " + AnsiToUtf8(rech.m_ErrorText));
  return false;
}

// The files to import: a folder gives its "*.xml" files (any case), by name.
std::vector<std::string> Dateien(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args) {
    std::error_code ec;
    // Each argument is mapped to a path on this machine before the folder test. Anything that is
    // not a folder, including a missing path, is passed through as typed, so the import reports
    // it.
    const fs::path native = compat::MapPath(Utf8ToAnsi(a));
    if (!fs::is_directory(native, ec)) {
      out.push_back(a);
      continue;
    }
    std::vector<std::string> inOrdner;
    // A directory error ends that folder's listing quietly. Files found in a folder are returned
    // as native path strings, not in the argument's spelling.
    for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
      std::string ext = it->path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (ext == ".xml" && it->is_regular_file(ec)) inOrdner.push_back(it->path().string());
    }
    // Sorting is per folder only, so the arguments keep their order: args B/ A.xml give B's files
    // sorted, then A.xml.
    std::sort(inOrdner.begin(), inOrdner.end());
    out.insert(out.end(), inOrdner.begin(), inOrdner.end());
  }
  return out;
}

int Import(std::vector<std::string> args) {
  int nMwSt = 2;  // ask at the first foreign invoice
  // --vat is recognised only as the first argument; a later --vat is taken as a file name.
  if (!args.empty() && args[0] == "--vat") {
    if (args.size() < 2) return cli::UsageError("labinvoice import: --vat yes|no|ask");
    if (args[1] == "yes") nMwSt = 1;
    else if (args[1] == "no") nMwSt = 0;
    else if (args[1] != "ask") return cli::UsageError("labinvoice import: --vat yes|no|ask");
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return cli::UsageError(std::string("usage: ") + kUsage);
  const std::vector<std::string> dateien = Dateien(args);
  if (dateien.empty()) return cli::Failure("labinvoice import: no invoice files (*.xml) found");
  int abgelehnt = 0;
  // Every file is tried, whatever happened to earlier ones; one rejection is enough to make the
  // exit code kExitFailed.
  for (const auto& file : dateien) {
    const std::string ansi = Utf8ToAnsi(file);
    std::string grund;
    // The import gets the file name part and the full ANSI path; on rejection it fills grund,
    // which is printed escaped after the rejected line.
    if (labinvoice::ImportiereDatei(CPath(ansi).GetFileName(), ansi, nMwSt, grund)) {
      std::cout << "accepted=" << support::EscapeLineField(file) << "\n";
    } else {
      ++abgelehnt;
      std::cout << "rejected=" << support::EscapeLineField(file) << "\nreason=" << cli::LineField(grund) << "\n";
    }
  }
  return abgelehnt == 0 ? cli::kExitOk : cli::kExitFailed;
}

int Run(const std::string& verb, const std::vector<std::string>& rest) {
  if (verb == "import") return Import(rest);
  // show prints the reader's plain text. check prints three flags, but only the amount and
  // mandatory-field tests decide the exit code; IsAuslandOhneMwSt is printed only.
  if (verb == "show" || verb == "check") {
    if (rest.size() != 1) return cli::UsageError("usage: labinvoice " + verb + " FILE");
    Rech rech;
    if (!Lies(rech, rest[0], verb)) return cli::kExitFailed;
    if (verb == "show") {
      std::cout << AnsiToUtf8(rech.KlarText());
      return cli::kExitOk;
    }
    const bool betraege = rech.TestBetraege(), muss = rech.TestMussFelder();
    std::cout << "TestBetraege=" << (betraege ? "true" : "false") << "\n"
              << "TestMussFelder=" << (muss ? "true" : "false") << "\n"
              << "IsAuslandOhneMwSt=" << (rech.IsAuslandOhneMwSt() ? "true" : "false") << "\n";
    return betraege && muss ? cli::kExitOk : cli::kExitFailed;
  }
  if (verb == "convert") {
    if (rest.size() != 2) return cli::UsageError("usage: labinvoice convert IN OUT");
    Rech rech;
    if (!Lies(rech, rest[0], verb)) return cli::kExitFailed;
    // convert reads IN and writes the same invoice back out as XML to OUT.
    if (!rech.ToXMLFile(Utf8ToAnsi(rest[1]))) return cli::Failure("labinvoice convert: cannot write " + rest[1]);
    return cli::kExitOk;
  }
  return cli::UsageError("labinvoice: unknown sub-command '" + verb + "' (usage: " + kUsage + ")");
}

// Empty arguments fail before the database opens. After it opens, it is closed again whatever the
// sub-command returns.
int RunLabInvoice(const std::vector<std::string>& args) {
  if (args.empty()) return cli::UsageError(std::string("usage: ") + kUsage);
  // Order numbers, VAT keys and files under the data path come from the
  // practice database.
  if (!cli::OpenPracticeDatabase("labinvoice")) return cli::kExitFailed;
  const int rc = Run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  host::ClosePracticeDatabase();
  return rc;
}

}  // namespace

// Registers the command; the lambda builds its usage forms from kUsage.
MOX_CLI_COMMAND("labinvoice", "labinvoice import|show|check|convert ...  lab invoices (XML)", RunLabInvoice,
                [] { return cli::UsageFormsOf("labinvoice", kUsage); });
