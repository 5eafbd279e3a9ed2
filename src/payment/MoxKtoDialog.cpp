// CMoxKto: the checks behind the bank-data input boxes. Both kinds of box
// (CWPFKtLTextBox, CKtLEditX) get the same behaviour from one template.
#include <atomic>

#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "moxfremd/MoxKto.h"
#include "support/CodePage.h"

namespace {

// The box that has the input focus (one per process, as on the desktop).
std::atomic<const void*> g_focus{nullptr};

// The UTF-8 question is converted to the ANSI code page before it is shown; only the Yes answer
// gives true.
bool Ask(const char* utf8) { return SollIch(kMsgStdCaption, support::Ansi(utf8)) == kMsgYes; }

constexpr const char* kAskAnyway = "\nTrotzdem speichern?";
constexpr const char* kForeign = "\nTrotzdem speichern (z. B. bei ausländischer Bank)?";

}  // namespace

// Both box kinds share one process-wide focus pointer, so focusing any box takes the focus from
// every other.
void CWPFKtLTextBox::SetFocus() { g_focus = this; }
bool CWPFKtLTextBox::HasFocus() const { return g_focus == this; }
void CKtLEditX::SetFocus() { g_focus = this; }
bool CKtLEditX::HasFocus() const { return g_focus == this; }

// Box must provide GetWindowText, SetWindowText and SetFocus; both box types do.
template <typename Box>
struct KtoDialogChecks {
  // Fills name and BIC only for a non-empty code that the library finds (0). A bank without a BIC
  // leaves the BIC box as it was.
  static void OnChangeBLZ(CMoxKto& kto, Box& blz, Box& name, Box& bic) {
    std::string n, b;
    if (blz.GetWindowText().empty() || kto.IsBlzOK(blz.GetWindowText(), n, b) != 0) return;
    name.SetWindowText(n);
    if (!b.empty()) bic.SetWindowText(b);
  }

  // Results 0 and 401 both yield a candidate IBAN, and a 401 IBAN is kept only if the user agrees.
  // Any other result, such as -1 for a blank field, clears the IBAN box.
  static void OnChangeKontoNr(CMoxKto& kto, Box& blz, Box& kontoNr, Box& ibanBox) {
    std::string iban;
    const int result = kto.CalcIBAN(blz.GetWindowText(), kontoNr.GetWindowText(), iban);
    if (result == 401 &&
        !Ask("IBAN-Kontonummer konnte nicht eindeutig berechnet werden, da die Kontonummer\nselbst aufgrund fehlender "
             "Angabe der Untergruppe nicht eindeutig bestimmbar ist.\n\nTrotzdem übernehmen?"))
      iban.clear();
    ibanBox.SetWindowText(result == 0 || result == 401 ? iban : std::string());
  }

  // false keeps the dialog open with the focus on the offending box, true lets it save; an empty
  // bank code skips every check.
  static bool TestBankData(CMoxKto& kto, Box& blz, Box& kontoNr) {
    const std::string& code = blz.GetWindowText();
    if (code.empty()) return true;
    std::string name, bic;
    const int found = kto.IsBlzOK(code, name, bic);
    if (found == 202) Halt(kMsgStdCaption, support::Ansi("BLZ hat falsches oder ungültiges Format (8 Ziffern)!"));
    // 202 always blocks after its message; 201 blocks only when the user declines. Other codes,
    // such as -1 without the library, go on to the account check.
    if (found == 202 || (found == 201 && !Ask((std::string("BLZ wurde im Bankleitzahl-Verzeichnis nicht gefunden!") +
                                               kAskAnyway).c_str()))) {
      blz.SetFocus();
      return false;
    }
    const int checked = kto.IsKontoNrOK(code, kontoNr.GetWindowText());
    // A wrong length (104) blocks without a question, a failed check digit (211) asks, and every
    // other result passes.
    if (checked == 104) {
      Halt(kMsgStdCaption, "Kontonummer-Stellenzahl ist nicht korrekt!");
      return false;
    }
    return checked != 211 ||
           Ask((std::string("Die Kontonummer ist laut Prüfziffernberechnungsverfahren falsch!") + kAskAnyway).c_str());
  }

  // Step 1 with IBAN and BIC together: true to go on with the IBAN alone.
  static bool CombinedCheck(CMoxKto& kto, Box& bicBox, Box& ibanBox, bool& passed) {
    // `passed` is true only for 0. Codes without a question, such as -1, return true with `passed`
    // false, so the caller then checks the IBAN on its own.
    const int result = kto.CheckIbanWithBic(ibanBox.GetWindowText(), bicBox.GetWindowText());
    passed = result == 0;
    std::string question;
    if (result == 201)
      question = std::string("Die in der IBAN enthaltene BLZ wurde im deutschen Bankleitzahl-Verzeichnis nicht gefunden!") + kForeign;
    else if (result == 211)
      question = std::string("Die in der IBAN enthaltene Kontonummer ist laut deutschem Prüfziffernberechnungsverfahren falsch!") + kForeign;
    else if (result == 301)
      question = std::string("Die IBAN ist ungültig!") + kAskAnyway;
    else if (result == 302)
      question = std::string("Die BIC wurde im deutschen BIC-Verzeichnis nicht gefunden!") + kForeign;
    if (question.empty() || Ask(question.c_str())) return true;
    (result == 302 ? bicBox : ibanBox).SetFocus();
    return false;
  }

  // The combined check runs only when both fields are filled and it is available, and a clean pass
  // ends the test. A question the user accepts still leads to the IBAN check alone. A filled BIC
  // without the combined check is only checked for shape.
  static bool TestBicAndIban(CMoxKto& kto, Box& bicBox, Box& ibanBox) {
    const std::string& bic = bicBox.GetWindowText();
    const std::string& iban = ibanBox.GetWindowText();
    if (!Trim(bic).empty()) {
      if (!Trim(iban).empty() && kto.HasIbanWithBicCheck()) {
        bool passed = false;
        if (!CombinedCheck(kto, bicBox, ibanBox, passed)) return false;
        if (passed) return true;
      } else if (!kto.IsBicOK(bic)) {
        Halt(kMsgStdCaption,
             support::Ansi("BIC hat falsches oder ungültiges Format (8 oder 11 Zeichen, die ersten 6 nur Buchstaben)!"));
        bicBox.SetFocus();
        return false;
      }
    }
    // An empty IBAN passes.
    if (Trim(iban).empty() || kto.IsIbanOK(iban)) return true;
    if (Ask("Die IBAN ist ungültig!\nTrotzdem speichern?")) return true;
    ibanBox.SetFocus();
    return false;
  }
};

void CMoxKto::OnChangeBLZ(CWPFKtLTextBox& blz, CWPFKtLTextBox& name, CWPFKtLTextBox& bic) {
  KtoDialogChecks<CWPFKtLTextBox>::OnChangeBLZ(*this, blz, name, bic);
}
void CMoxKto::OnChangeBLZ(CKtLEditX& blz, CKtLEditX& name, CKtLEditX& bic) {
  KtoDialogChecks<CKtLEditX>::OnChangeBLZ(*this, blz, name, bic);
}
void CMoxKto::OnChangeKontoNr(CWPFKtLTextBox& blz, CWPFKtLTextBox& kontoNr, CWPFKtLTextBox& iban) {
  KtoDialogChecks<CWPFKtLTextBox>::OnChangeKontoNr(*this, blz, kontoNr, iban);
}
void CMoxKto::OnChangeKontoNr(CKtLEditX& blz, CKtLEditX& kontoNr, CKtLEditX& iban) {
  KtoDialogChecks<CKtLEditX>::OnChangeKontoNr(*this, blz, kontoNr, iban);
}
namespace {

// Entry and exit lines of a test operation; bank data stay out of the trace.
template <typename Check>
bool Traced(const char* method, Check check) {
  // The scope gets only the method name and an empty argument text; the result is set on it before
  // the scope ends.
  CKtTraceScope trace("payment", __FILE__, __LINE__, method, "");
  const bool passed = check();
  trace.SetResult(passed ? "true" : "false");
  return passed;
}

}  // namespace

// The middle box, the bank name, plays no part in the check.
bool CMoxKto::TestBankData(CWPFKtLTextBox& blz, CWPFKtLTextBox&, CWPFKtLTextBox& kontoNr) {
  return Traced("CMoxKto::TestBankData", [&] { return KtoDialogChecks<CWPFKtLTextBox>::TestBankData(*this, blz, kontoNr); });
}
bool CMoxKto::TestBankData(CKtLEditX& blz, CKtLEditX&, CKtLEditX& kontoNr) {
  return Traced("CMoxKto::TestBankData", [&] { return KtoDialogChecks<CKtLEditX>::TestBankData(*this, blz, kontoNr); });
}
bool CMoxKto::TestBicAndIban(CWPFKtLTextBox& bic, CWPFKtLTextBox& iban) {
  return Traced("CMoxKto::TestBicAndIban", [&] { return KtoDialogChecks<CWPFKtLTextBox>::TestBicAndIban(*this, bic, iban); });
}
bool CMoxKto::TestBicAndIban(CKtLEditX& bic, CKtLEditX& iban) {
  return Traced("CMoxKto::TestBicAndIban", [&] { return KtoDialogChecks<CKtLEditX>::TestBicAndIban(*this, bic, iban); });
}
