// The exports the telematics module calls (delivery, error, answer) and the
// host's plan modules opened after a received document.
#include "moxfremd/EbzExports.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "compat/Library.h"
#include "ebz/EbzDokumentNummer.h"
#include "host/ExportGuard.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

constexpr const char* kTrace = "EBZ";

// 30 letters and digits, as every application number is; anything else
// comes from a broken message and is not used for file names or look-ups.
bool IsAntragsnummer(const std::string& antrag) {
  return antrag.size() == 30 && std::all_of(antrag.begin(), antrag.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
         });
}

void OpenPlanModule(const std::string& dokArt, const std::string& patNr, const std::string& planNr) {
  struct Row {
    const char* codes;
    const char* library;
    const char* entry;
  };
  static const Row kRows[] = {{"ZE", "moxzeplan", "MoxZePlanEBZ"},
                              {"KF", "moxkfoplan", "MoxStartKFOPlan2"},
                              {"KG|KB", "MoxKbr", "MoxStartKbrPlanWithNr"},
                              {"PA|UP|PM", "MoxPaPlan", "MoxPaPlan"}};
  for (const Row& row : kRows) {
    if (dokArt.size() != 2 || std::string(row.codes).find(dokArt) == std::string::npos) continue;
    compat::CLoadedLibrary module(row.library);
    if (!module.IsLoaded()) {
      HaltE(kMsgStdCaption, std::string("LoadLibrary fehlgeschlagen!\n") + row.library);
      return;
    }
    if (auto entry = module.Proc<void(const char*, const char*)>(row.entry))
      entry(Trim(patNr).c_str(), Trim(planNr).c_str());
    else
      HaltI("Hinweis", "Programm in Vorbereitung!");
    return;
  }
}

// Why a received document may not be filed under the number its message
// names; empty when it may. The message's number alone decides where the
// document goes (patient, plan, history, comment), so it must be the one the
// document gives itself and an application of the plan's history. An error
// document that names no number is taken as its message says.
std::string WhyNotAssignable(const std::string& antrag, const std::string& text, int kind) {
  const std::optional<std::string> named = ebz::DocumentAntragsnummer(text, kind == 1);
  const bool mustName = kind == 1;
  if ((mustName && named != antrag) || (!mustName && named && !named->empty() && *named != antrag))
    return named && !named->empty() ? "das Dokument nennt den Antrag " + *named : "das Dokument nennt keinen Antrag";
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(antrag);
  std::vector<CEBZStatusline> lines;
  CEplanAntrag::DoReadEBZ(pat, plan, lines);
  if (!CEplanAntrag::IstAntrag(antrag, lines)) return "kein solcher Antrag";
  return {};
}

// A document that cannot be assigned is kept aside in the data path (where
// every workstation sees it) and reported; nothing of a patient changes.
void KeepUnassigned(const std::string& antrag, const std::string& text, int kind, const std::string& why) {
  const std::string base = GetMoxDataPath() + "EBZ\\Unzugeordnet\\" + (kind == 1 ? "EEBZ1_" : "EEBZ2_") + antrag + "_" +
                           GetKtDate() + GetKtTime();
  std::string name = base + ".xml";
  for (int n = 2; FileExistsDB(name) && n < 1000; ++n) name = base + "_" + std::to_string(n) + ".xml";
  const bool kept = SaveTextFileDB(name, text);
  MOX_TRACE(1, kTrace, "received document for %s not assigned (%s), kept: %s", antrag.c_str(), why.c_str(),
            kept ? name.c_str() : "no");
  HaltE("EBZ", std::string(kind == 1 ? "Die Antwort" : "Die Fehlernachricht") + " der Kasse zu " + antrag +
                   " wurde keinem Antrag zugeordnet: " + why + ".\n" +
                   (kept ? "Das Dokument liegt unter " + name : std::string("Das Dokument konnte nicht gespeichert werden!")));
}

// Stores the document under store path + prefix + number and opens the plan.
// A document that could not be stored has been reported by the store; it
// still belongs to this patient and plan, so the plan is opened and the
// patient number returned all the same.
std::string StoreAndOpen(const std::string& antrag, const std::string& text, int kind) {
  if (const std::string why = WhyNotAssignable(antrag, text, kind); !why.empty()) {
    KeepUnassigned(antrag, text, kind, why);
    return {};
  }
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(antrag);
  const std::string name = (kind == 1 ? "EEBZ1_" : "EEBZ2_") + antrag;
  const std::string target = CEplanAntrag::MakeEBZFileName(antrag, name);
  if (target.empty())
    HaltE(kMsgStdCaption, "Fehler beim Speichern der XML-Antwort!\n" + name);
  else if (CEplanAntrag::StoreReceivedXML(target, pat, plan, text, kind).empty())
    MOX_TRACE(1, kTrace, "received document for %s not stored", antrag.c_str());
  OpenPlanModule(CEplanAntrag::GetDokArtFromAntrag(antrag), pat, plan);
  return Trim(pat);
}

std::string Arg(const char* text) { return text ? text : ""; }

// An error message of the transport without application number: the
// number named by its document, else empty after showing it.
std::string FatalError(const std::string& text, bool withDocument) {
  if (!withDocument) {
    HaltE("EBZ-Fehler", "Signier/Übermittlungs-Fehler"_ansi);
    return {};
  }
  const std::string path = GetMoxTempPath() + "EBZ_FatalError.xml";
  if (!SaveTextFileDB(path, text)) {
    HaltE("EBZ - Fehler", "Speichern der Fehlernachricht gescheitert: " + path);
    return {};
  }
  CEplanAntrag record;
  CEBZFehler fehler;
  const bool read = record.ReadEBZFehler(path, fehler) == 0;
  if (read && IsAntragsnummer(fehler.m_sAntragsnummer)) {
    DeleteFileDB(path);
    return fehler.m_sAntragsnummer;
  }
  if (read) record.EBZDisplayFehler(path);
  DeleteFileDB(path);
  return {};
}

}  // namespace

bool EBZVersandErfolgt(const char* antragArg, bool quiet) try {
  const std::string antrag = Arg(antragArg);
  CKtTraceScope trace(kTrace, __FILE__, __LINE__, "EBZVersandErfolgt", antrag);
  if (!IsAntragsnummer(antrag)) {
    MOX_TRACE(1, kTrace, "EBZVersandErfolgt: not an application number: %s", antrag.c_str());
    return trace.Return(false);
  }
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(antrag);
  if (Trim(plan) != "999") CEplanAntrag::SetPlanMarker(pat, plan, 3, antrag, CEplanAntrag::IsMitteilungsNummer(antrag));
  if (!quiet) HaltI("KIM", "Zustellung erfolgt, Patient: " + Trim(pat) + " PlanNr: " + Trim(plan));
  return trace.Return(true);
} MOX_EXPORT_CATCH("EBZ", false)

std::string EBZVersandFehler(const char*, const char* antragArg, const char* document, bool withDocument) try {
  std::string antrag = Arg(antragArg);
  CKtTraceScope trace(kTrace, __FILE__, __LINE__, "EBZVersandFehler", antrag);
  const std::string text = Arg(document);
  if (antrag.size() >= 10 && antrag.compare(7, 3, "FEH") == 0) antrag = FatalError(text, withDocument);
  if (!IsAntragsnummer(antrag)) {
    MOX_TRACE(1, kTrace, "EBZVersandFehler: no application number: %s", antrag.c_str());
    return trace.Return(std::string());
  }
  const auto [pat, plan] = CEplanAntrag::GetPlanKeyFromAntrag(antrag);
  if (!withDocument) {
    HaltE("KIM Fehlermeldung", "Patient: " + Trim(pat) + " PlanNr : " + Trim(plan));
    return trace.Return(Trim(pat));
  }
  return trace.Return(StoreAndOpen(antrag, text, 2));
} MOX_EXPORT_CATCH("EBZ", std::string())

std::string EBZAntwortErhalten(const char*, const char* antragArg, const char* document) try {
  const std::string antrag = Arg(antragArg);
  CKtTraceScope trace(kTrace, __FILE__, __LINE__, "EBZAntwortErhalten", antrag);
  if (!IsAntragsnummer(antrag)) {
    MOX_TRACE(1, kTrace, "EBZAntwortErhalten: not an application number: %s", antrag.c_str());
    return trace.Return(std::string());
  }
  return trace.Return(StoreAndOpen(antrag, Arg(document), 1));
} MOX_EXPORT_CATCH("EBZ", std::string())
