// moxfremd archive ...: the document archive through its automation
// interface (logon, filing, folders, search, taking new documents over,
// fetching a document), the import and search dialogs, and the integration
// file read on its own.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>

#include "Command.h"
#include "HostSetup.h"
#include "host/HostServices.h"
#include "host/dialog/DialogDriver.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "moxfremd/diaAsyncArchiv.h"
#include "moxfremd/diaSuchArchiv.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace {

// The same text serves as the usage error and, through UsageFormsOf at registration, as the
// per-form help lines.
constexpr const char* kUsage =
    "usage: archive logon | file PATNR FILE... [--type N] [--folder NAME] [--description TEXT] | folders PATNR | "
    "search PATNR | take PATNR [--category C] | load PATNR ENTRY OUTBASE [--tiff] | integration FILE | "
    "import PATNR ARCHIVPATNR [--dicom] | pick PATNR [--out DIR]";

// Converts the terminal's UTF-8 into the CP1252 text that the records and archive calls take.
std::string A(const std::string& utf8) { return support::Utf8ToAnsi(utf8); }

// Prints the failure itself, so callers only need to return kExitFailed.
bool Patient(const std::string& patNr, CZPat& pat) {
  if (pat.GetByPatNr(A(patNr)) == kKtOk) return true;
  cli::Failure("archive: no patient " + patNr);
  return false;
}

// Opens the database and logs on; the failure is printed.
bool LogOn(CMoxArchiv& archiv, const char* what) {
  // The steps run in order: the database is opened, then the archive id is checked, then the logon
  // runs; a failure stops at the first step that fails.
  if (!cli::OpenPracticeDatabase(std::string("archive ") + what)) return false;
  // The log-on box says only that InitArchiv failed; the id is what to fix.
  if (auto id = host::ExternArchivId(); !id) {
    cli::Failure(std::string("archive ") + what + ": " + id.error().message);
    return false;
  }
  if (archiv.ArchivAnmeldung(false, true)) return true;
  cli::Failure(std::string("archive ") + what + ": logon failed");
  return false;
}

int Logon(const std::vector<std::string>&) {
  CMoxArchiv archiv(nullptr, false, false, true);
  // The comma expression prints "true" first and then yields kExitOk.
  return LogOn(archiv, "logon") ? (std::cout << "true\n", cli::kExitOk) : cli::kExitFailed;
}

int File(const std::vector<std::string>& args) {
  std::vector<SAblageDocument> docs;
  std::string folder, description;
  // Type 23 is used unless --type gives another value; --type accepts only 0..31.
  long long type = 23;
  for (size_t i = 2; i < args.size(); ++i) {
    // A valued option given as the last word is rejected here, before args[++i] would read past
    // the end.
    if ((args[i] == "--type" || args[i] == "--folder" || args[i] == "--description") && i + 1 == args.size())
      return cli::UsageError(kUsage);
    if (args[i] == "--type") {
      auto t = support::ParseInteger(args[++i], 0, 31);
      if (!t) return cli::UsageError("archive file: --type takes 0..31");
      type = *t;
    } else if (args[i] == "--folder") folder = A(args[++i]);
    else if (args[i] == "--description") description = A(args[++i]);
    else docs.push_back({A(args[i]), {}, {}, {}});
  }
  // At least PATNR and one file are needed; docs.empty() also rejects lines that hold only
  // options, such as "file 7 --type 3".
  if (args.size() < 3 || docs.empty()) return cli::UsageError(kUsage);
  // Without --description each document is described by its file name after the last backslash or
  // slash, so "C:\scan\a.pdf" gives "a.pdf"; with no separator, find_last_of returns npos, npos +
  // 1 wraps to 0, and the whole path is used.
  for (auto& d : docs) d.m_Beschreibung = description.empty() ? d.m_Pfad.substr(d.m_Pfad.find_last_of("\\/") + 1) : description;
  CMoxArchiv archiv(nullptr, false, false, true);
  if (!LogOn(archiv, "file")) return cli::kExitFailed;
  // Each line goes out as soon as the entry is written, so a run that is cut
  // off has told what it filed.
  auto report = [&docs](const SAblageErgebnis& r) {
    // Leading blanks of the running number are cut, so "   42" gives "42"; an all-blank number
    // yields npos, which min clamps to the size, giving an empty text.
    std::string lfd = r.m_LfdNr.substr(std::min(r.m_LfdNr.size(), r.m_LfdNr.find_first_not_of(' ')));
    // m_bFrueher marks an entry that was already in the archive, so it is reported as found=
    // rather than filed=; the std::endl flush is what makes each line appear at once.
    std::cout << (r.m_bFrueher ? "found=" : "filed=") << cli::LineField(r.m_Referenz) << " entry=" << cli::LineField(lfd)
              << " file=" << cli::LineField(docs[r.m_Index].m_Pfad) << std::endl;
  };
  bool ok = archiv.AblageDocument(nullptr, A(args[1]), docs, folder, static_cast<int>(type), true, report);
  return ok ? cli::kExitOk : cli::Failure("archive file: filing failed: " + archiv.LastError());
}

int Folders(const std::vector<std::string>& args) {
  if (args.size() != 2) return cli::UsageError(kUsage);
  CMoxArchiv archiv(nullptr, false, false, true);
  CZPat pat;
  if (!LogOn(archiv, "folders") || !Patient(args[1], pat)) return cli::kExitFailed;
  std::set<std::string> folders;
  // The id is read again here because LogOn only checks that it can be read.
  auto id = host::ExternArchivId();
  if (!id) return cli::Failure("archive folders: " + id.error().message);
  if (!archiv.GetOrdner(pat, *id, folders)) return cli::Failure("archive folders: search failed");
  for (const auto& f : folders) std::cout << cli::LineField(f) << "\n";
  return cli::kExitOk;
}

void PrintEntries(const std::vector<CBVSData>& entries) {
  for (const auto& e : entries)
    std::cout << cli::LineField(e.m_Referenz) << "\t" << cli::LineField(e.m_Kategorie) << "\t" << cli::LineField(e.m_DocType)
              << "\t" << cli::LineField(e.m_Ordner) << "\n";
}

int Search(const std::vector<std::string>& args) {
  if (args.size() != 2) return cli::UsageError(kUsage);
  CMoxArchiv archiv(nullptr, false, false, true);
  CZPat pat;
  if (!LogOn(archiv, "search") || !Patient(args[1], pat)) return cli::kExitFailed;
  std::vector<CBVSData> found;
  if (!archiv.SuchArchiv(pat, found)) return cli::Failure("archive search: failed");
  PrintEntries(found);
  return cli::kExitOk;
}

int Take(const std::vector<std::string>& args) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--category")) return cli::UsageError(kUsage);
  CMoxArchiv archiv(nullptr, false, false, true);
  CZPat pat;
  if (!LogOn(archiv, "take") || !Patient(args[1], pat)) return cli::kExitFailed;
  std::string category = args.size() == 4 ? A(args[3]) : std::string();
  bool ok = archiv.HoleEintraegeXML(archiv.GetXMLIntegrationFile(), pat.m_PatNr, pat.GetArchivPatNr(), category, false);
  // The entries taken over are printed even when HoleEintraegeXML failed, and only then does the
  // exit code report the failure.
  PrintEntries(archiv.MMOIVector());
  return ok ? cli::kExitOk : cli::Failure("archive take: " + archiv.LastError());
}

int Load(const std::vector<std::string>& args) {
  // --tiff is recognised only as the fifth word; without it exactly four words are needed.
  bool tiff = args.size() == 5 && args[4] == "--tiff";
  if (args.size() != 4 && !tiff) return cli::UsageError(kUsage);
  CMoxArchiv archiv(nullptr, false, false, true);
  if (!LogOn(archiv, "load")) return cli::kExitFailed;
  std::vector<std::string> files;
  if (!archiv.LoadDocument(A(args[1]), A(args[2]), A(args[3]), tiff, files)) return cli::Failure("archive load: failed");
  for (const auto& f : files) std::cout << cli::LineField(f) << "\n";
  return cli::kExitOk;
}

int Integration(const std::vector<std::string>& args) {
  if (args.size() != 2) return cli::UsageError(kUsage);
  CXMLArchivIntegrationFile file;
  if (!file.LoadXMLIntegrationFile(A(args[1])))
    return cli::Failure("archive integration: " + support::AnsiToUtf8(file.GetLastResult()));
  for (const auto& p : file.GetXMLArchivPatients())
    for (const auto& d : p.documents) {
      char exposure[64];
      // The exposure is printed with two decimals, so 1.5 gives "1.50"; pregnancy is printed as 1
      // or 0.
      std::snprintf(exposure, sizeof exposure, "%.2f", static_cast<double>(d.exposure));
      std::cout << cli::LineField(p.patientID) << "\t" << cli::LineField(d.folder) << "\t" << cli::LineField(d.archiveID)
                << "\t" << cli::LineField(d.documentID) << "\t" << cli::LineField(d.pageNo) << "\t"
                << cli::LineField(d.newDocType) << "\t" << cli::LineField(d.label1) << "\t" << exposure << "\t"
                << (d.pregnancy ? 1 : 0) << "\n";
    }
  return cli::kExitOk;
}

// The options of a dialog command: flags without a value and options with
// one; false (usage error printed) for anything else.
bool DialogOptions(const std::vector<std::string>& args, size_t first, const std::set<std::string>& flags,
                   const std::set<std::string>& valued, std::map<std::string, std::string>& out) {
  for (size_t i = first; i < args.size(); ++i) {
    // A flag is stored as "1"; a repeated option keeps its last value; a valued option with no
    // word after it falls through to the usage error.
    if (flags.count(args[i])) out[args[i]] = "1";
    else if (valued.count(args[i]) && i + 1 < args.size()) out[args[i]] = args[i + 1], ++i;
    else return cli::UsageError(kUsage), false;
  }
  return true;
}

// Runs the dialog with the actions of --dialog SCRIPT when given, else with
// those of the global option.
compat::INT_PTR RunDialog(CWPFMoxDialog& dialog, const std::map<std::string, std::string>& options) {
  auto it = options.find("--dialog");
  // Without --dialog, the dialog runs with whatever dialog driver the current host already has.
  if (it == options.end()) return dialog.DoModal();
  host::HostServices services = host::CurrentHost();
  services.dialogs = cli::MakeCliDialogDriver(it->second);
  // The scope makes the script driver current only while it lives, so DoModal must run inside it;
  // the previous host services apply again after return.
  host::ScopedHost scope(services);
  return dialog.DoModal();
}

std::string Number(const std::string& lfd) {
  return lfd.substr(std::min(lfd.size(), lfd.find_first_not_of(' ')));
}

int Import(const std::vector<std::string>& args) {
  std::map<std::string, std::string> options;
  // Options start after PATNR and ARCHIVPATNR.
  if (args.size() < 3 || !DialogOptions(args, 3, {"--dicom"}, {"--dialog"}, options)) return cli::kExitUsage;
  CZPat pat;
  if (!cli::OpenPracticeDatabase("archive import") || !Patient(args[1], pat)) return cli::kExitFailed;
  CdiaAsyncArchiv dialog(nullptr, pat.m_PatNr, A(args[2]), options.count("--dicom") > 0);
  const compat::INT_PTR result = RunDialog(dialog, options);
  int stored = 0, failed = 0;
  // Results are printed before the dialog's outcome is checked, so work done before a cancel or a
  // failure is still reported.
  for (const auto& r : dialog.Ergebnisse()) {
    const char* kind = r.m_Art == CdiaAsyncArchiv::SErgebnis::Gespeichert ? "stored="
                       : r.m_Art == CdiaAsyncArchiv::SErgebnis::Vorhanden ? "present="
                                                                           : "failed=";
    std::cout << kind << cli::LineField(r.m_Referenz);
    if (!r.m_LfdNr.empty()) std::cout << " entry=" << cli::LineField(Number(r.m_LfdNr));
    std::cout << " label=" << cli::LineField(r.m_Kurzinfo) << "\n";
    // The comparisons add 1 or 0 to each count.
    stored += r.m_Art == CdiaAsyncArchiv::SErgebnis::Gespeichert;
    failed += r.m_Art == CdiaAsyncArchiv::SErgebnis::Fehler;
  }
  // std::endl flushes the count to stdout before any failure message goes to stderr.
  std::cout << "imported=" << stored << std::endl;
  // The checks run in order: the dialog must have closed with OK, then no document may have
  // failed, then the integration file must have been saved.
  if (result != compat::IDOK) return cli::Failure("archive import: nothing imported (the dialog closed without OK)");
  if (failed > 0) return cli::Failure("archive import: " + std::to_string(failed) + " documents could not be stored");
  if (!dialog.IntegrationFileSaved())
    return cli::Failure("archive import: the integration file could not be saved; the next import removes what was stored");
  return cli::kExitOk;
}

int Pick(const std::vector<std::string>& args) {
  std::map<std::string, std::string> options;
  // Options start after PATNR; --out and --dialog both need a value.
  if (args.size() < 2 || !DialogOptions(args, 2, {}, {"--out", "--dialog"}, options)) return cli::kExitUsage;
  CZPat pat;
  if (!cli::OpenPracticeDatabase("archive pick") || !Patient(args[1], pat)) return cli::kExitFailed;
  CdiaSuchArchiv dialog(pat.m_PatNr, nullptr);
  if (auto out = options.find("--out"); out != options.end()) dialog.SetZielordner(A(out->second));
  const compat::INT_PTR result = RunDialog(dialog, options);
  for (const auto& f : dialog.Dateien()) std::cout << "fetched=" << cli::LineField(f) << "\n";
  for (const auto& e : dialog.NichtGeladen()) std::cout << "failed=" << cli::LineField(Number(e)) << "\n";
  // stdout is flushed before any failure message goes to stderr, so the fetched and failed lines
  // come first.
  std::cout.flush();
  if (result != compat::IDOK) return cli::Failure("archive pick: nothing fetched (the dialog closed without OK)");
  if (!dialog.NichtGeladen().empty()) return cli::Failure("archive pick: some documents could not be fetched");
  return cli::kExitOk;
}

int RunArchive(const std::vector<std::string>& args) {
  // Each subcommand word maps to its handler; an empty or unknown word gives the usage error.
  static const std::vector<std::pair<std::string, int (*)(const std::vector<std::string>&)>> kSub = {
      {"logon", Logon}, {"file", File}, {"folders", Folders}, {"search", Search},
      {"take", Take},   {"load", Load}, {"integration", Integration}, {"import", Import}, {"pick", Pick}};
  for (const auto& [name, fn] : kSub)
    if (!args.empty() && args[0] == name) return fn(args);
  return cli::UsageError(kUsage);
}

}  // namespace

// The lambda builds the help lines from kUsage only when help is asked for.
MOX_CLI_COMMAND("archive", "archive logon|file|folders|search|take|load|integration|import|pick  the document archive",
                RunArchive, [] { return cli::UsageFormsOf("archive", kUsage); });
