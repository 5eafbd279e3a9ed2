// Reading the insurers' answer and error documents (ReadEBZAntwort,
// ReadEBZFehler) and showing an error document. The documents come from
// outside: they are parsed with the host's safe reader (no entities, no
// network) and a document larger than kMaxDocument is not read at all.
#include "ebz/EbzDokumentNummer.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/dbfiles/DBFiles.h"
#include "host/records/ZBehandlung.h"
#include "host/xml/CKtSimpleXMLReader.h"
#include "moxfremd/EplanAntrag.h"
#include "support/CodePage.h"

using namespace support::literals;

namespace {

constexpr size_t kMaxDocument = 16u << 20;

// The name without a namespace prefix.
std::string LocalName(const std::string& name) {
  // Only the first colon counts: "ant:Antrag" gives "Antrag", and a name without a colon is
  // returned unchanged.
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Only direct children are looked at, and the first match wins. A null parent gives null, so
// results of failed lookups can be passed straight on.
const CKtXMLElement* Child(const CKtXMLElement* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (const auto& child : parent->GetChildren())
    if (LocalName(child->GetName()) == name) return child.get();
  return nullptr;
}

// The first element of that local name below `from`, in document order.
const CKtXMLElement* Find(const CKtXMLElement* from, const std::string& name) {
  if (!from) return nullptr;
  for (const auto& child : from->GetChildren()) {
    if (LocalName(child->GetName()) == name) return child.get();
    // Depth-first: each child is checked and then searched inside before its next sibling. For
    // children A (holding a B) and B, the B inside A is returned.
    if (const CKtXMLElement* found = Find(child.get(), name)) return found;
  }
  return nullptr;
}

// Trimmed text of a direct child. It is empty when the parent is null or has no such child, so a
// missing field and an empty one look the same.
std::string Text(const CKtXMLElement* parent, const std::string& name) {
  const CKtXMLElement* e = Child(parent, name);
  return e ? Trim(e->GetText()) : std::string();
}

enum class Load { Ok, Missing, NotXml };

Load ParseDocument(const std::string& bytes, CKtSimpleXMLReader& reader) {
  // Empty and oversized input (over 16 << 20 = 16,777,216 bytes) both count as Missing, so callers
  // show the "could not be read" message rather than a parse error.
  if (bytes.empty() || bytes.size() > kMaxDocument) return Load::Missing;
  if (!reader.ReadBytes(bytes) || !reader.GetRoot()) return Load::NotXml;
  return Load::Ok;
}

// Loads and parses the document (database-held or a plain file).
Load ReadDocument(const std::string& file, CKtSimpleXMLReader& reader) {
  std::string bytes;
  if (file.empty() || !LoadBinaryDB(file, bytes)) return Load::Missing;
  return ParseDocument(bytes, reader);
}

// The text of a reason code from the free-text table "ebzgrund" (key: blank + code).
std::string Begruendung(const std::string& code) {
  CZFreiText text(dbDatabaseRO);
  text.ClearAll();
  text.m_Art = "ebzgrund";
  text.m_Kuerzel = " " + code;
  // A lookup counts only when the record read back carries exactly this Art and Kuerzel, e.g.
  // "ebzgrund" and " 12" for code "12"; otherwise the result is an empty string.
  return text.GetByK1(kKtLeading) == kKtOk && text.m_Art == "ebzgrund" && text.m_Kuerzel == " " + code
             ? Trim(text.m_Text)
             : std::string();
}

void ReadBegruendungen(const CKtXMLElement* antwort, CEBZAntwort& out) {
  const CKtXMLElement* list = Child(antwort, "Begruendungen");
  if (!list) return;
  const auto& children = list->GetChildren();
  // The children at positions 0, 2, 4 … are taken as codes and the one after each is skipped; with
  // five children, positions 0, 2 and 4 are read.
  for (size_t i = 0; i < children.size(); i += 2) {
    const std::string code = Trim(children[i]->GetText());
    // Every code is kept even when the table has no text for it. Texts of the codes that are found
    // are joined with CRLF in document order.
    out.m_Begruendungen.push_back(code);
    const std::string text = Begruendung(code);
    if (text.empty()) continue;
    if (!out.m_sBegruendungstext.empty()) out.m_sBegruendungstext += "\r\n";
    out.m_sBegruendungstext += text;
  }
}

void ReadZahnersatz(const CKtXMLElement* ze, CEBZAntwort& out) {
  out.m_sArt = "ZER";
  out.m_sZuschusshoehe = Text(ze, "Zuschusshoehe");
  out.m_sHaertefall = Text(ze, "H\xE4rtefallkennzeichen");
  // Found anywhere below ze. When it is missing, Text on the null pointer leaves the sum empty and
  // the loop below is skipped.
  const CKtXMLElement* fz = Find(ze, "Festzuschuesse");
  out.m_sSummeFestzuschuesse = Text(fz, "Summe_Festzuschussbetraege");
  if (!fz) return;
  for (const auto& befund : fz->GetChildren()) {
    // Only findings with exactly three children become an entry, each holding their three trimmed
    // texts in document order.
    if (LocalName(befund->GetName()) != "Befund_fuer_Festzuschuss" || befund->GetChildren().size() != 3) continue;
    std::vector<std::string> triple;
    for (const auto& part : befund->GetChildren()) triple.push_back(Trim(part->GetText()));
    out.m_Befunde.push_back(std::move(triple));
  }
}

}  // namespace

int CEplanAntrag::ReadEBZAntwort(const std::string& file, CEBZAntwort& antwort) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::ReadEBZAntwort", file);
  // Reset first, so every early return leaves an empty answer rather than data from an earlier
  // call.
  antwort = CEBZAntwort{};
  CKtSimpleXMLReader reader;
  const Load load = ReadDocument(file, reader);
  // Codes are stored in m_nError and returned: 12 unreadable or too large (with a message), 7 not
  // XML, 8 root not Nutzdaten, 9 no Antwort element, 0 read.
  if (load == Load::Missing) {
    HaltE("Achtung", "Antwortdatei konnte nicht gelesen werden...");
    return trace.Return(m_nError = 12);
  }
  if (load == Load::NotXml) return trace.Return(m_nError = 7);
  if (LocalName(reader.GetRoot()->GetName()) != "Nutzdaten") return trace.Return(m_nError = 8);
  const CKtXMLElement* a = Find(reader.GetRoot(), "Antwort");
  if (!a) return trace.Return(m_nError = 9);
  antwort.m_sVerarbeitungskennzeichen = Text(a, "Verarbeitungskennzeichen");
  antwort.m_sAntragsnummer = Text(a, "Antragsnummer_Mitteilungsnummer");
  antwort.m_sAntwortkennzeichen = Text(a, "Antwortkennzeichen");
  antwort.m_sErlaeuterung = Text(a, "Erlaeuterung");
  antwort.m_sDatumEntscheidung = Text(a, "Datum_der_Entscheidung");
  antwort.m_sEndedatum = Text(a, "Endedatum");
  ReadBegruendungen(a, antwort);
  if (const CKtXMLElement* ze = Find(a, "Angaben_zur_Bewilligung_von_Zahnersatz")) ReadZahnersatz(ze, antwort);
  // Checked after the denture block, so when both blocks are present m_sArt ends as "KFO" while
  // the ZER fields stay filled.
  if (const CKtXMLElement* kfo = Find(a, "Angaben_zur_Bewilligung_von_KFO")) {
    antwort.m_sArt = "KFO";
    antwort.m_sZuschussKFO = Text(kfo, "Zuschuss_KFO");
    antwort.m_sAnspruchsbeginn = Text(kfo, "Anspruchsbeginn");
  }
  return trace.Return(m_nError = 0);
}

int CEplanAntrag::ReadEBZFehler(const std::string& file, CEBZFehler& fehler) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::ReadEBZFehler", file);
  // Same reset and order as ReadEBZAntwort, but 11 means not XML and 10 a wrong root.
  fehler = CEBZFehler{};
  CKtSimpleXMLReader reader;
  const Load load = ReadDocument(file, reader);
  if (load == Load::Missing) {
    HaltE("Achtung", "Fehlerdatei konnte nicht gelesen werden...");
    return trace.Return(m_nError = 12);
  }
  if (load == Load::NotXml) return trace.Return(m_nError = 11);
  if (LocalName(reader.GetRoot()->GetName()) != "Nutzdaten") return trace.Return(m_nError = 10);
  const CKtXMLElement* f = Find(reader.GetRoot(), "Fehlernachricht");
  if (!f) return trace.Return(m_nError = 9);
  fehler.m_sAntragsnummer = Text(f, "Antragsnummer_Mitteilungsnummer");
  const CKtXMLElement* info = Find(f, "Fehlerinformation");
  // When neither element exists, info stays null and the three fields stay empty, yet the call
  // still returns 0.
  if (!info) info = Find(f, "Fehler");
  fehler.m_sFehlernummer = Text(info, "Fehlernummer");
  fehler.m_sFehlertext = Text(info, "Fehlertext");
  fehler.m_sXPath = Text(info, "XPath");
  return trace.Return(m_nError = 0);
}

void CEplanAntrag::EBZDisplayFehler(const std::string& file) {
  CEBZFehler fehler;
  // A nonzero code returns without a box of its own; only code 12 has already shown one. The XPath
  // is read but not shown.
  if (ReadEBZFehler(file, fehler) != 0) return;
  HaltE(kMsgStdCaption, "Antragsnummer:\t" + fehler.m_sAntragsnummer + "\n\nFehlernummer:\t" + fehler.m_sFehlernummer +
                            "\nFehlertext:\t" + fehler.m_sFehlertext + "\n");
}

std::optional<std::string> ebz::DocumentAntragsnummer(const std::string& text, bool answer) {
  CKtSimpleXMLReader reader;
  // Works on text in memory, shows no message and leaves m_nError alone. It gives nullopt for
  // empty, oversized or unparseable text, a wrong root or a missing element, and an empty string
  // when the element has no number.
  if (ParseDocument(text, reader) != Load::Ok || LocalName(reader.GetRoot()->GetName()) != "Nutzdaten")
    return std::nullopt;
  const CKtXMLElement* element = Find(reader.GetRoot(), answer ? "Antwort" : "Fehlernachricht");
  if (!element) return std::nullopt;
  return Text(element, "Antragsnummer_Mitteilungsnummer");
}
