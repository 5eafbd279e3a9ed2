// moxfremd gdpdu export FOLDER [--from YYYYMMDD] [--to YYYYMMDD] [--force]:
// the practice's tax-audit export. Prints one "table=NAME rows=N file=FILE"
// line per table, and on stderr a warning line for each value written other
// than stored; the progress bar shows on a terminal only (stderr).
#include <iostream>

#include "Command.h"
#include "taxexport/GDPDUWerte.h"
#include "taxexport/PraxisExport.h"
#include "host/records/KtDatabase.h"
#include "support/CodePage.h"

namespace cli {
namespace {

constexpr const char* kUsage = "usage: gdpdu export FOLDER [--from YYYYMMDD] [--to YYYYMMDD] [--force]";

int Export(const std::vector<std::string>& args) {
  gdpdu::ExportAuftrag auftrag;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--from" || a == "--to") {
      if (i + 1 >= args.size() || !gdpdu::IstDatum(args[i + 1]))
        return UsageError("gdpdu export: " + a + " needs a date YYYYMMDD");
      (a == "--from" ? auftrag.von : auftrag.bis) = args[++i];
    } else if (a == "--force") {
      auftrag.ersetzen = true;
    } else if (a.starts_with("--") || !auftrag.ordner.empty()) {
      return UsageError(std::string("gdpdu export: unexpected '") + a + "' (" + kUsage + ")");
    } else {
      auftrag.ordner = support::Utf8ToAnsi(a);
    }
  }
  if (auftrag.ordner.empty()) return UsageError(kUsage);
  if (!auftrag.von.empty() && !auftrag.bis.empty() && auftrag.von > auftrag.bis)
    return UsageError("gdpdu export: --from lies after --to");
  if (!OpenPracticeDatabase("gdpdu")) return kExitFailed;
  auto ergebnis = gdpdu::ExportierePraxis(auftrag);
  host::ClosePracticeDatabase();
  if (!ergebnis) return Failure("gdpdu export: " + ergebnis.error().message);
  for (const auto& w : ergebnis->warnungen) std::cerr << "gdpdu export: warning: " << w << "\n";
  for (const auto& t : ergebnis->tabellen) {
    std::cout << "table=" << support::AnsiToUtf8(t.name) << " rows=" << t.zeilen
              << " file=" << support::AnsiToUtf8(t.datei) << "\n";
  }
  return kExitOk;
}

int RunGdpdu(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "export") return UsageError(kUsage);
  return Export(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace
}  // namespace cli

MOX_CLI_COMMAND("gdpdu", "gdpdu export FOLDER [--from D] [--to D] [--force]  tax-audit export (GDPdU)", cli::RunGdpdu);
