// Received documents: storing an answer or error document with its history
// line and plan status, the answer's comment for the treatment record.
#include <algorithm>
#include <cstdio>

#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/TreatmentWindow.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/Lst2Beh.h"
#include "host/records/ZPlan.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

// Maximum length of each treatment-record line when the comment is written as records;
// SplitComment breaks at the last blank at or before this position.
constexpr size_t kCommentLine = 60;

// Empty text counts as not all digits, so a missing attribute falls back to the current date or
// time in StoreReceivedXML.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The `length` characters after `key` and its quote; empty when missing.
std::string AttributeText(const std::string& text, const std::string& key, size_t length) {
  // The check needs room for the key, one quote character and the full length, so a value cut
  // short by the end of the text gives empty rather than fewer characters. For example, a text
  // ending in erstellungsdatum="2024 gives empty.
  const size_t at = text.find(key);
  if (at == std::string::npos || at + key.size() + 1 + length > text.size()) return {};
  return text.substr(at + key.size() + 1, length);
}

// The first character of an element's content: the character after the next ">".
std::string FirstContentChar(const std::string& text, const std::string& element) {
  // Only the first occurrence of the element name is used. The result is empty when no ">" follows
  // it or when ">" is the last character.
  const size_t at = text.find(element);
  if (at == std::string::npos) return {};
  const size_t close = text.find('>', at);
  if (close == std::string::npos || close + 1 >= text.size()) return {};
  return text.substr(close + 1, 1);
}

// Unknown codes give empty, so the comment then starts directly with the answer text; every known
// label ends in a blank so it can be prefixed as is.
std::string Label(const std::string& dokArt) {
  if (dokArt == "ZE") return "(eHKP) ";
  if (dokArt == "KB" || dokArt == "KG") return "(eKBR) ";
  if (dokArt == "KF") return "(eKFO) ";
  if (dokArt == "PA" || dokArt == "PM") return "(ePAR) ";
  return {};
}

// The plan is read by its exact key; when it is not found the result is empty and the comment is
// written without a dentist id.
std::string PlanLebId(const std::string& patNr, const std::string& planNr) {
  CZPlan plan(dbDatabaseRO);
  plan.ClearAll();
  plan.m_PatNr = patNr;
  plan.m_LfdPlan = planNr;
  return plan.GetByK1(kKtExact) == kKtOk ? plan.m_LebId : std::string();
}

// Pieces of at most kCommentLine characters, broken at a blank where there is one.
std::vector<std::string> SplitComment(const std::string& comment) {
  // The loop runs while more than kCommentLine characters remain. For example, 70 characters with
  // the last suitable blank at index 40 give characters 0 to 39 trimmed, then the 29 characters
  // after the blank.
  std::vector<std::string> lines;
  std::string rest = comment;
  while (rest.size() > kCommentLine) {
    size_t cut = rest.rfind(' ', kCommentLine);
    // No blank, or a blank only at position 0, forces a hard cut at 60 characters so the loop
    // always shrinks the rest.
    if (cut == std::string::npos || cut == 0) cut = kCommentLine;
    lines.push_back(Trim(rest.substr(0, cut)));
    rest = rest.substr(cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  // An empty comment still yields one empty piece, so exactly one record line is written.
  if (!rest.empty() || lines.empty()) lines.push_back(rest);
  return lines;
}

}  // namespace

// Indicator "1" is an approval, with the subsidy code looked up in the table: for example, code
// "8" gives "genehmigt (80%)", and an unlisted code gives plain "genehmigt". Indicator "2" reports
// missing insurance; any other indicator, including empty, counts as refused.
std::string CEplanAntrag::AntwortText(const std::string& kennzeichen, const std::string& zuschuss) {
  if (kennzeichen == "1") {
    static const std::pair<const char*, const char*> kLevels[] = {{"0", "(60%)"}, {"1", "(70%)"}, {"2", "(75%)"},
                                                                   {"3", "(100%)"}, {"8", "(80%)"}, {"9", "(90%)"}};
    for (const auto& [code, text] : kLevels)
      if (zuschuss == code) return std::string("genehmigt ") + text;
    return "genehmigt";
  }
  if (kennzeichen == "2") return "fehlende Versicherung";
  return "abgelehnt";
}

// Kind 1 stores an answer and any other kind an error document. The stored file name is returned,
// or empty when saving failed, in which case nothing is added to the history.
std::string CEplanAntrag::StoreReceivedXML(const std::string& target, const std::string& patNr,
                                           const std::string& planNr, const std::string& text, int kind) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::StoreReceivedXML", target);
  // Date and time end up in the file name: only digits are taken from the document.
  std::string date = AttributeText(text, "erstellungsdatum=", 8);
  if (!AllDigits(date)) date = GetKtDate();
  std::string time;
  // Colons are dropped before the check, so "12:30:45" becomes "123045". Anything that is not
  // exactly six digits falls back to the current time.
  for (char c : AttributeText(text, "erstellungszeit=", 8))
    if (c != ':') time += c;
  if (!AllDigits(time) || time.size() != 6) time = GetKtTime();
  // For example, target "T", date 20240315 and time 123045 give "T_20240315123045.xml".
  const std::string name = target + "_" + date + time + ".xml";
  std::string indicator, zuschuss;
  if (kind == 1) {
    indicator = FirstContentChar(text, "Antwortkennzeichen");
    zuschuss = FirstContentChar(text, "Zuschusshoehe");
    // The orthodontic subsidy element is read only when the general subsidy element has no
    // content.
    if (zuschuss.empty()) zuschuss = FirstContentChar(text, "Zuschuss_KFO");
  }
  if (!SaveTextFileDB(name, text)) {
    HaltE(kMsgStdCaption, "Fehler beim Speichern der XML-Antwort!\n" + name);
    return trace.Return(std::string());
  }
  const std::string title = GetFileName(target);
  // The application number is the file name after its first six characters; a shorter name gives
  // an empty number.
  const std::string antrag = title.size() > 6 ? title.substr(6) : std::string();
  std::vector<CEBZStatusline> lines;
  DoReadEBZ(patNr, planNr, lines);
  // The last line of kind 1 or 2 for this number is copied. If there is none, FindStatusLine
  // appends a blank line, whose empty sequence makes SetStoerfall do nothing.
  const CEBZStatusline application = lines[FindStatusLine(antrag, lines, "12")];
  CEBZStatusline line;
  // The new line has no sequence, so CreateOrUpdateEBZentry appends it under the next free
  // sequence. Kind "3" marks an answer and "4" an error document.
  line.m_sAntragsNummer = antrag;
  line.m_sDokumentDatum = date;
  line.m_sErhaltTime = time;
  line.m_sKasBehWechsel = application.m_sKasBehWechsel;
  line.m_sArt = kind == 1 ? "3" : "4";
  line.m_sAntwortKz = indicator;
  CreateOrUpdateEBZentry(patNr, planNr, line);
  // The marker is 1 for an answer and 2 for an error. Numbers with sequence 61 or more are flagged
  // as notice numbers.
  SetPlanMarker(patNr, planNr, kind == 1 ? 1 : 2, antrag, IsMitteilungsNummer(antrag));
  if (kind != 1) return trace.Return(name);
  // Only answers reach this point: an application that was never sent is marked with disturbance
  // "1".
  SetStoerfall(patNr, planNr, application);
  CEplanAntrag record;
  record.Kommentieren(patNr, planNr, PlanLebId(patNr, planNr),
                      Label(GetDokArtFromAntrag(antrag)) + "Antwort der Kasse: " + AntwortText(indicator, zuschuss));
  return trace.Return(name);
}

bool CEplanAntrag::SetStoerfall(const std::string& patNr, const std::string& planNr, const CEBZStatusline& application) {
  // Both conditions must hold: the application line must already be stored (it has a sequence) and
  // must carry no send date. Otherwise nothing is written and false is returned.
  if (application.m_sLfdNr.empty() || !Trim(application.m_sSendeDatum).empty()) return false;
  CEBZStatusline stoerfall = application;
  stoerfall.m_sStoerung = "1";
  return CreateOrUpdateEBZentry(patNr, planNr, stoerfall);
}

void CEplanAntrag::Kommentieren(const std::string& patNr, const std::string& planNr, const std::string& lebId,
                                const std::string& comment) {
  const std::string plan = Trim(planNr);
  // When the open treatment window shows this patient, the comment goes to it as a message instead
  // of into records. Plan "999" stands for no plan: plan "12" with comment abc gives ~12 >"abc",
  // while plan "999" gives >"abc".
  if (auto window = GetTreatmentWindow(); window && window->patNr == Trim(patNr)) {
    const std::string text =
        plan == "999" ? ">\"" + comment + "\"" : "~" + plan + " >\"" + comment + "\"";
    compat::SendMessage(window->hwnd, kMsgBehKommentar, 0, reinterpret_cast<compat::LPARAM>(text.c_str()));
    return;
  }
  std::vector<SBehLine> lines;
  for (const auto& piece : SplitComment(comment))
    lines.push_back({"k", GetKtDate(), plan == "999" ? std::string() : plan, patNr, lebId, GetMoxUser(), piece});
  // A failed write is only traced; the caller gets no result.
  if (!CLst2Beh::LstVector2Beh(lines)) MOX_TRACE(1, "EBZ", "Kommentieren %s: not written", patNr.c_str());
}
