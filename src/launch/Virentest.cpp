// The virus scanner: VirentestVorhanden and RunVirentest.
#include "compat/CommandLine.h"
#include "compat/ModuleState.h"
#include "frame/FremdProg.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "moxfremd/FremdProg.h"
#include "moxfremd/SidePrograms.h"
#include "support/CodePage.h"

namespace {

enum class Scanner { None, Missing, Found };

// A row counts when its value is found and names an existing file.
bool ExistingRow(int row, std::string& path) {
  std::string candidate;
  if (!GetFremdProgPath(row, candidate) || !FileExists(candidate)) return false;
  path = candidate;
  return true;
}

// The rows of the program table that name a scanner, in the order they are
// tried; the last row counts as soon as it has a value.
Scanner FindScanner(std::string& path) {
  bool found = frame::GetWindowsVersionCode() < 0 ? ExistingRow(6, path) || ExistingRow(11, path)
                                                   : ExistingRow(7, path);
  for (int row : {10, 12, 14, 15})
    found = found || ExistingRow(row, path);
  if (found) return Scanner::Found;
  if (!GetFremdProgPath(18, path)) return Scanner::None;
  return FileExists(path) ? Scanner::Found : Scanner::Missing;
}

}  // namespace

bool VirentestVorhanden() try {
  std::string path;
  return FindScanner(path) == Scanner::Found;
} MOX_EXPORT_CATCH("launch", false)

int RunVirentest(const std::string& path) try {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  std::string scanner;
  switch (FindScanner(scanner)) {
    case Scanner::None:
      HaltI(support::Ansi("Virenscanner nicht installiert..."),
            support::Ansi("Der Virenscanner ist nicht installiert!\nDie Virensuche kann nicht gestartet werden!"));
      return 11;
    case Scanner::Missing:
      HaltE(support::Ansi("Virenscanner-Programm fehlt..."),
            support::Ansi("Der Virenscanner wurde nicht gefunden!\nDie Virensuche kann nicht gestartet werden!"));
      return 12;
    case Scanner::Found:
      break;
  }
  // The path is one argument, however many blanks it holds.
  const std::string parameters = compat::QuoteArgument(path) + " /AutoScan /All /NoSplash /NoBreak /AutoExit";
  KeinHalt(kMsgStdCaption,
           support::Ansi("Es wird jetzt das Virenprogramm gestartet.\nDies kann einige Sekunden dauern."));
  unsigned exitCode = 0;
  const bool ran = frame::RunAsAdminIfNeeded(scanner, parameters, &exitCode);
  EndeKeinHalt();
  if (!ran) {
    HaltE(kMsgStdCaption, support::Ansi("Fehler beim Ausführen des Virenscanners!"));
    return 13;
  }
  return exitCode == 0 ? 0 : 13;
} MOX_EXPORT_CATCH("launch", 13)
