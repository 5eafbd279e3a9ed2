// moxfremd ebz read FILE
//   an insurer's answer or error document (stored or a local file): its
//   fields as name=value lines, or "code=N" when it cannot be read.
#include <iostream>

#include "EbzCommand.h"
#include "host/records/KtDatabase.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

namespace cli::ebz {
namespace {

// Empty values print no line, so a field the document lacks is simply absent from the output.
void Print(const char* name, const std::string& value) {
  if (!value.empty()) std::cout << name << '=' << LineField(value) << '\n';
}

void PrintAntwort(const CEBZAntwort& a) {
  Print("antrag", a.m_sAntragsnummer);
  Print("verarbeitungskennzeichen", a.m_sVerarbeitungskennzeichen);
  Print("antwortkennzeichen", a.m_sAntwortkennzeichen);
  // A derived text built from the answer code together with the subsidy amount, printed next to
  // the raw code.
  Print("antwort", CEplanAntrag::AntwortText(a.m_sAntwortkennzeichen, a.m_sZuschusshoehe));
  Print("erlaeuterung", a.m_sErlaeuterung);
  for (const auto& code : a.m_Begruendungen) Print("begruendung", code);
  Print("begruendungstext", a.m_sBegruendungstext);
  Print("datum_der_entscheidung", a.m_sDatumEntscheidung);
  Print("endedatum", a.m_sEndedatum);
  Print("art", a.m_sArt);
  Print("zuschusshoehe", a.m_sZuschusshoehe);
  Print("haertefallkennzeichen", a.m_sHaertefall);
  Print("summe_festzuschuesse", a.m_sSummeFestzuschuesse);
  // Each finding prints its three parts joined by commas, e.g. parts "a", "b", "c" give
  // "befund=a,b,c".
  for (const auto& b : a.m_Befunde) Print("befund", b[0] + "," + b[1] + "," + b[2]);
  Print("zuschuss_kfo", a.m_sZuschussKFO);
  Print("anspruchsbeginn", a.m_sAnspruchsbeginn);
}

int RunRead(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("ebz read: usage: moxfremd ebz read FILE");
  const std::string file = support::Utf8ToAnsi(args[0]);
  if (!OpenPracticeDatabaseIfPresent("ebz read")) return kExitFailed;
  CEplanAntrag rec;
  CEBZAntwort antwort;
  int code = rec.ReadEBZAntwort(file, antwort);
  if (code == 0) {
    PrintAntwort(antwort);
  } else if (code == 9) {
    CEBZFehler fehler;
    // The code is overwritten here, so the printed "code=" and the exit status reflect the
    // error-document read, not the first one.
    code = rec.ReadEBZFehler(file, fehler);
    if (code == 0) {
      Print("antrag", fehler.m_sAntragsnummer);
      Print("fehlernummer", fehler.m_sFehlernummer);
      Print("fehlertext", fehler.m_sFehlertext);
      Print("xpath", fehler.m_sXPath);
    }
  }
  // The database is closed on every path before the result line, and "code=N" appears only on
  // failure.
  host::ClosePracticeDatabase();
  if (code != 0) std::cout << "code=" << code << '\n';
  return code == 0 ? kExitOk : kExitFailed;
}

}  // namespace
}  // namespace cli::ebz

MOX_EBZ_SUBCOMMAND("read", "read FILE                   an answer or error document: name=value lines, or code=N",
                   cli::ebz::RunRead);
