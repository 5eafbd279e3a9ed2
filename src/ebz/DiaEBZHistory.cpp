// What the choice dialog shows of a plan's history and writes after a send:
// the rows of the history list, the sent comment, the permission.
#include <algorithm>

#include "host/KtText.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/KtDatabase.h"
#include "host/records/Lst2Beh.h"
#include "host/records/ZPools.h"
#include "moxfremd/DiaEBZ.h"
#include "support/CodePage.h"

namespace {

bool Digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stored answer (prefix "EEBZ1_") or error message ("EEBZ2_") of a line:
// named by its number and the document's date and time; empty when the line
// holds no date and time to name it by.
std::string ReceivedFile(const CEBZStatusline& line, const char* prefix) {
  const std::string& antrag = line.m_sAntragsNummer;
  const std::string date = Trim(line.m_sDokumentDatum), time = Trim(line.m_sErhaltTime);
  if (!Digits(date) || !Digits(time)) return {};
  return CEplanAntrag::MakeEBZFileName(antrag, prefix + antrag + "_" + date + time + ".xml");
}

// The answer indicator of an answer line: from its stored document when it
// can be read, else the indicator the line kept.
std::string AnswerIndicator(const CEBZStatusline& line, const std::string& file) {
  if (!file.empty() && FileExistsDB(file)) {
    CEplanAntrag reader;
    CEBZAntwort antwort;
    if (reader.ReadEBZAntwort(file, antwort) == 0) return antwort.m_sAntwortkennzeichen.substr(0, 1);
  }
  return Trim(line.m_sAntwortKz);
}

}  // namespace

std::vector<EBZHistoryRow> BuildEBZHistoryRows(const std::vector<CEBZStatusline>& lines) {
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return lines[a].m_sAntragsNummer < lines[b].m_sAntragsNummer; });
  std::vector<EBZHistoryRow> rows;
  for (size_t i : order) {
    const CEBZStatusline& line = lines[i];
    EBZHistoryRow row;
    row.line = i;
    row.datum = Trim(line.m_sDatum).empty() ? Trim(line.m_sDokumentDatum) : Trim(line.m_sDatum);
    const std::string& art = line.m_sArt;
    if (art == "1") {
      row.typ = CEplanAntrag::GetDokArtFromAntrag(line.m_sAntragsNummer) == "UP" ? "UPT Verl." : "Erstantrag";
      row.datei = CEplanAntrag::GetAntragsfile(line.m_sAntragsNummer);
    } else if (art == "2") {
      row.typ = "Mitteilung";
      row.datei = CEplanAntrag::GetAntragsfile(line.m_sAntragsNummer);
    } else if (art == "3") {
      row.typ = "Antwort";
      row.datei = ReceivedFile(line, "EEBZ1_");
      const std::string kz = AnswerIndicator(line, row.datei);
      row.ergebnis = kz == "1" ? "genehmigt" : kz == "2" ? "fehlende Versicherung" : "abgelehnt";
      row.farbe = kz == "1" ? "gruen" : "rot";
    } else if (art == "4") {
      row.typ = "Fehler";
      row.datei = ReceivedFile(line, "EEBZ2_");
    } else {
      row.typ = "unbekannt";
    }
    row.wk = Trim(line.m_sKasBehWechsel);
    if (line.m_sStoerung == "1") row.marke = "Stoerung16";
    else if (line.m_sStoerung == "2") row.marke = "EBZIgnore16";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string EBZSentComment(const std::string& dokArt, const std::string& art) {
  const std::string code = dokArt.substr(0, 2);
  if (code == "ZE") return "(eHKP) Plan versendet";
  if (code == "KB" || code == "KG") return "(eKBR) Plan versendet";
  if (code == "KF") return "(eKFO)Plan versendet";
  // A notification carries the code "MI" in its number; the only one the
  // dialogs send is the periodontal check notification.
  if (code == "MI" || ((code == "PA" || code == "PM") && art == "2")) return "CPT Mitteilung versendet";
  if (code == "UP") return support::Ansi("UPT Verlängerungsantrag versendet");
  if (code == "PA" || code == "PM") return "(ePAR) Plan versendet";
  return "unbekanntes Dokument versendet";
}

bool HasEBZPermission() {
  CZProgPool pool(dbDatabaseRO);
  return pool.GetPermission(kProgEBZPlanantrag, GetMoxUser(), 1);
}
