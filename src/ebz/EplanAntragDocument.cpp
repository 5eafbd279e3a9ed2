// The frame of an EBZ document: root element with namespaces and header
// attributes, the application or notification element and the insured and
// dentist blocks (FillAntrag). The host's plan module writes its content
// after this; AntragsEnde (EplanAntragDocumentEnd.cpp) closes and files it.
#include <cstdio>

#include "ebz/EbzNamespaces.h"
#include "ebz/EbzSettings.h"
#include "host/KtDate.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/EGKVersichertenstammdaten.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZAdr.h"
#include "host/records/ZPat.h"
#include "host/records/ZPraxis.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/EplanAntrag.h"
#include "support/Clock.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

using namespace support::literals;

namespace {

constexpr const char* kTrace = "EBZ";
constexpr const char* kSoftwareName = "Kelto Mox";
constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

void NoInsuranceMessage() {
  HaltE("EBZ nicht möglich"_ansi,
        "Das Versichertenverhältnis kann nicht ermittelt werden.\nBitte lesen Sie die eGK des Versicherten ein."_ansi);
}

// Keeps at most width characters from the start and returns shorter text whole:
// Cut("Zahnarztpraxis", 4) gives "Zahn".
std::string Cut(const std::string& text, size_t width) { return text.substr(0, std::min(text.size(), width)); }

bool IsBlank(const std::string& text) { return Trim(text).empty(); }

// "Besondere_Personengruppe" from the old card's number: 1, 5, 9 and
// anything below 1 mean none.
std::string PersonengruppeAlt(const std::string& stored) {
  // "4" gives "04", while "5", "9" or "0" give "00". One "0" is always put in front, whatever the
  // length.
  const int n = support::Atoi(stored);
  if (n < 1 || n == 1 || n == 5 || n == 9) return "00";
  return "0" + std::to_string(n);
}

// A single character is padded to two ("4" gives "04"), blank gives "00", and longer values pass
// through trimmed.
std::string PersonengruppeEGK(const std::string& stored) {
  std::string value = Trim(stored);
  if (value.empty()) return "00";
  if (value.size() == 1) value = "0" + value;
  return value;
}

// The patient's address record; patient numbers are tried as given and
// trimmed, so callers may pass either form.
bool ReadPatAdr(const std::string& patNr, CZPatAdr& adr) {
  // The second lookup runs only when trimming changes the number, so a padded number that misses
  // as given can still be found.
  if (adr.GetByPatNr(patNr) == kKtOk) return true;
  return Trim(patNr) != patNr && adr.GetByPatNr(Trim(patNr)) == kKtOk;
}

// Root element with namespaces and attributes in the version's order.
// Returns false (with a trace) when the header cannot be written.
bool WriteHeader(CEplanAntrag& rec, const std::string& nachrichtentyp, const CZMandant& mandant, std::string& abrNr) {
  const std::string& version = rec.m_sVersion;
  // ShortVersion gives the forms compared below. Anything other than 1.1 to 1.6 takes the last
  // branch of the attribute block.
  const std::string v = ebz::ShortVersion(version);
  // An unknown kind stops here in every version (with its message).
  const std::string moduleNs = ebz::AddNameSpace(nachrichtentyp, v);
  if (moduleNs.empty() || !ebz::IsKnownLogicalVersion(version)) {
    MOX_TRACE(1, kTrace, "WriteHeader: typ=%s version=%s", nachrichtentyp.c_str(), version.c_str());
    return false;
  }
  CZPraxis praxis(dbDatabaseRO);
  praxis.ClearAll();
  praxis.m_PraxisId = dbPraxisId;
  if (praxis.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "WriteHeader: praxis=%s", dbPraxisId.c_str());
    return false;
  }
  // abrNr is an output: FillAntrag hands it to the dentist block, so the header and the body carry
  // the same billing number.
  abrNr = CEplanAntrag::FormatAbrechNummer(mandant, praxis);

  const std::string kim = CEplanAntrag::GetKimMailAdr();
  // "XXX" is what GetKimMailAdr returns on each failure. Only a real send (not a preview, not the
  // school version) stops on it; a preview writes "XXX" where its version has the attribute.
  if (!rec.m_bPreview && !dbSchulversion && kim == "XXX") {
    HaltE("Achtung", "KIM-Mailadresse nicht zu bestimmen.");
    return false;
  }
  const support::DateTime now = support::Now();
  char time[16];
  // Two-digit fields, e.g. 9:05:03 becomes "09:05:03"; the 16-byte buffer holds these eight
  // characters and the terminator.
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  const std::string date = GetKtDate();

  auto ns = [](const char* part, const std::string& ver) {
    return ebz::NamespaceUri(std::string("XMLSchema/EEBZ0-") + part + "/", ver);
  };
  const std::string dat = ebz::DatNamespace(version);
  const std::string bas = ebz::BlockBasisNamespace(version);
  const std::string ant = ns("ANT", ebz::AntVersion(version));
  std::string modulePrefix = "xmlns:";
  // The message kind in lower case gives the module prefix, e.g. "ZER" gives "xmlns:zer". Only A
  // to Z are changed.
  for (char c : nachrichtentyp) modulePrefix += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::string aktenzeichen =
      (v == "2.0" || v == "2.1") && rec.m_bPreview ? std::string() : ebz::AktenzeichenSoftwarehersteller();

  xml::Attributes a;
  auto add = [&a](const std::string& name, const std::string& value) { a.emplace_back(name, value); };
  add("xmlns:xsi", kXsiNamespace);
  // Attributes are written in the order they are added, and that order differs by version. 1.1 and
  // 1.2 declare all eight module namespaces; 1.3 to 1.6 declare only the current module before the
  // default namespace, later versions after it.
  if (v == "1.1" || v == "1.2") {
    static const std::pair<const char*, const char*> kAll[] = {{"ant", "ANT"}, {"anw", "ANW"}, {"feh", "FEH"},
                                                               {"kbr", "KBR"}, {"kfo", "KFO"}, {"kgl", "KGL"},
                                                               {"mit", "MIT"}, {"zer", "ZER"}};
    for (const auto& [prefix, part] : kAll) add(std::string("xmlns:") + prefix, ns(part, v));
    add("xmlns:bas", bas);
    add("xmlns", dat);
    // Only 1.1 carries the billing number as an attribute; the KIM address goes into 1.1 to 1.4
    // only.
    if (v == "1.1") add("abrechnungsnummer", abrNr);
    add("kim_adresse_zahnarzt", kim);
  } else if (v == "1.3" || v == "1.4" || v == "1.5" || v == "1.6") {
    add("xmlns:bas", bas);
    add("xmlns:ant", ant);
    add(modulePrefix, moduleNs);
    add("xmlns", dat);
    if (v == "1.3" || v == "1.4") add("kim_adresse_zahnarzt", kim);
  } else {
    add("xmlns:bas", bas);
    add("xmlns:ant", ant);
    add("xmlns", dat);
    add(modulePrefix, moduleNs);
  }
  add("ik_krankenkasse", rec.m_sIK);
  add("erstellungsdatum", date);
  add("erstellungszeit", time);
  add("verfahrenskennzeichen", "EEBZ0");
  add("logische_version", version);
  add("nachrichtentyp", nachrichtentyp);
  if (v != "1.1") {
    add("aktenzeichen_softwarehersteller", aktenzeichen);
    add("softwarename_und_version", kSoftwareName);
  }
  // 2.0 and 2.1 also declare, after all header attributes, the namespaces that SubModuleNamespaces
  // lists for this kind.
  if (v == "2.0" || v == "2.1")
    for (const auto& extra : ebz::SubModuleNamespaces(nachrichtentyp, v)) add("xmlns:" + extra.prefix, extra.uri);

  rec.m_bHeaderFlag = false;
  // The root stays open: FillAntrag writes into it and AntragsEnde ends the document.
  return rec.m_xml.StartElement("Nutzdaten", a);
}

}  // namespace

void CEplanAntrag::SplitStrHnr(const std::string& line, std::string& strasse, std::string& hnr, std::string& zusatz) {
  strasse.clear();
  hnr.clear();
  zusatz.clear();
  // A house number needs a leading digit and a positive value from support::Atoi.
  auto startsWithNumber = [](const std::string& text) {
    const std::string t = Trim(text);
    return !t.empty() && t[0] >= '0' && t[0] <= '9' && support::Atoi(t) > 0;
  };
  // 1. Word by word until the rest starts with a number.
  if (line.find(' ') == std::string::npos) {
    strasse = line;
  } else {
    // Each pass adds one word and a blank to strasse and puts everything after that blank into
    // hnr. "Hauptstr. 12 a" stops with "Hauptstr. " and "12 a", while "Am Markt" runs out with "Am
    // " and "Markt".
    size_t pos = 0;
    while (true) {
      const size_t blank = line.find(' ', pos);
      if (blank == std::string::npos) {
        // The last word stays the house number candidate.
        break;
      }
      strasse += line.substr(pos, blank - pos) + " ";
      hnr = line.substr(blank + 1);
      pos = blank + 1;
      if (startsWithNumber(hnr)) break;
    }
  }
  // 2. "Hauptstr.12": the number follows the abbreviation point.
  if (IsBlank(hnr)) {
    // For "Hauptstr.12", step 1 found no blank and strasse is the whole line; the last dot splits
    // it into "Hauptstr." and "12".
    const size_t dot = strasse.rfind('.');
    if (dot != std::string::npos && startsWithNumber(strasse.substr(dot + 1))) {
      hnr = strasse.substr(dot + 1);
      strasse = strasse.substr(0, dot + 1);
    }
  }
  // 3. Number and addition at the first blank; "12 a" keeps "12a" together.
  hnr = Trim(hnr);
  if (const size_t blank = hnr.find(' '); blank != std::string::npos) {
    std::string rest = Trim(hnr.substr(blank + 1));
    hnr = hnr.substr(0, blank);
    // A one-letter rest, or one letter and a blank, joins the number: "12 a" gives "12a", "12 a b"
    // gives "12a" plus "b", and "12 bis 14" gives "12" plus "bis 14".
    if (rest.size() == 1 || (rest.size() > 1 && rest[1] == ' ')) {
      hnr += rest.substr(0, 1);
      rest = Trim(rest.substr(1));
    }
    zusatz = rest;
  }
  // 4. Not a number after all: it belongs to the street.
  if (!hnr.empty() && !startsWithNumber(hnr)) {
    // "Am Markt" arrives here with hnr "Markt" and leaves as strasse "Am Markt" with no number.
    strasse = Trim(strasse) + " " + hnr + (zusatz.empty() ? "" : " " + zusatz);
    hnr.clear();
    zusatz.clear();
  }
  strasse = Trim(strasse);
  hnr = Trim(hnr);
  zusatz = Trim(zusatz);
}

namespace {

// What FillAntrag knows about the insured person: the insurance record, the
// card's data when the insurance is an eGK that holds them, the address record.
struct Insured {
  CZVDesc vdesc{dbDatabaseRO};
  SEGKVersichertenstammdaten egk;
  // True only when the insurance is an eGK and GetEGKDaten filled egk; every Write function below
  // picks card or record data by this flag.
  bool fromCard = false;
  CZPatAdr pat{dbDatabaseRO};
};

// The insurance valid on `date` and the patient's address: 0, else 4 (with
// the message).
int ReadInsured(CEplanAntrag& rec, const std::string& patNr, const std::string& date, Insured& in) {
  if (!CEplanAntrag::TryFindValidKarte(patNr, date, in.vdesc)) {
    NoInsuranceMessage();
    return 4;
  }
  in.fromCard = in.vdesc.IsEGK() && in.vdesc.GetEGKDaten(in.egk);
  rec.m_sIK = Trim(in.vdesc.m_IkNummer);
  // A non-blank payer id from the card replaces the record's IK. m_sIK is read later by
  // WriteHeader and WriteInsurance.
  if (in.fromCard && !IsBlank(in.egk.m_Kostentraegerkennung)) rec.m_sIK = Trim(in.egk.m_Kostentraegerkennung);
  // A missing address stops only when there is no card data, because name and birth date then come
  // from the address record.
  if (!ReadPatAdr(patNr, in.pat) && !in.fromCard) {
    MOX_TRACE(1, kTrace, "FillAntrag: patient %s has no address", patNr.c_str());
    NoInsuranceMessage();
    return 4;
  }
  return 0;
}

// Insurer, insurance number and kind: 0, else 4 (with the message) when the
// old card holds no number.
int WriteInsurance(CKtXMLWriter& xml, const std::string& ik, const Insured& in) {
  xml.CharElement("Krankenkasse", ik);
  if (in.fromCard) {
    // The card's number is used when card data exist, else the record's m_VersNr, else the first
    // 12 characters of the stored card data.
    xml.CharElement("Krankenversichertennummer", Trim(in.egk.m_Versicherten_ID));
  } else if (!IsBlank(in.vdesc.m_VersNr)) {
    xml.CharElement("Ersatznummer", Trim(in.vdesc.m_VersNr));
  } else {
    const std::string& card = in.vdesc.m_KartenDaten;
    // The stored card data must be longer than 12 characters, and neither the first 60 nor the 48
    // from position 12 may be blank; otherwise 4 with the message.
    if (IsBlank(card.substr(0, std::min<size_t>(card.size(), 60))) || card.size() <= 12 || IsBlank(card.substr(12, 48))) {
      NoInsuranceMessage();
      return 4;
    }
    xml.CharElement("Ersatznummer", card.substr(0, 12));
  }
  const std::string versArt =
      Trim(in.fromCard && !IsBlank(in.egk.m_Versichertenart) ? in.egk.m_Versichertenart : in.vdesc.m_VersArt);
  // The card's kind is used when it is set, else the record's; an empty result is written as "0".
  xml.CharElement("Versichertenart", versArt.empty() ? "0" : versArt);
  xml.CharElement("Besondere_Personengruppe", in.fromCard ? PersonengruppeEGK(in.egk.m_BesonderePersonengruppe)
                                                          : PersonengruppeAlt(in.vdesc.m_PersGruppe));
  return 0;
}

// Name and birth date, from the card when there is one.
void WriteInsuredName(CKtXMLWriter& xml, const Insured& in) {
  // The base fields and the optional title, name addition and prefix all come from one source. The
  // optional ones are written only when not blank, in this order.
  const bool card = in.fromCard;
  xml.CharElement("Name", Trim(card ? in.egk.m_Nachname : in.pat.m_Name));
  xml.CharElement("Vorname", Trim(card ? in.egk.m_Vorname : in.pat.m_Vorname));
  xml.CharElement("Geburtsdatum", Trim(card ? in.egk.m_Geburtsdatum : in.pat.m_GebDatum));
  const std::string titel = card ? in.egk.m_Titel : in.pat.m_Titel;
  const std::string zusatz = card ? in.egk.m_Namenszusatz : in.pat.m_NamensZusatz;
  const std::string vorsatz = card ? in.egk.m_Vorsatzwort : in.pat.m_NamensVorsatz;
  if (!IsBlank(titel)) xml.CharElement("Titel", Trim(titel));
  if (!IsBlank(zusatz)) xml.CharElement("Namenszusatz", Trim(zusatz));
  if (!IsBlank(vorsatz)) xml.CharElement("Vorsatzwort", Trim(vorsatz));
}

// Post box, else street and house number: 0, else 99 (with the message)
// when the street is missing.
int WriteStreet(CKtXMLWriter& xml, bool cardAddress, bool from150, const Insured& in) {
  // A post box replaces street and number, but only for the record's address; a card address
  // always gives a street.
  if (!cardAddress && !IsBlank(in.pat.m_Postfach)) {
    xml.CharElement("Postfach", Trim(in.pat.m_Postfach));
    return 0;
  }
  std::string strasse, hnr, hnrZusatz;
  if (cardAddress) {
    strasse = Trim(in.egk.m_Strasse);
    hnr = Trim(in.egk.m_Hausnummer);
  } else {
    CEplanAntrag::SplitStrHnr(in.pat.m_Strasse, strasse, hnr, hnrZusatz);
    // The addition is joined back with a blank, so "Hauptstr. 12 bis 14" is written as number "12
    // bis 14".
    if (!hnrZusatz.empty()) hnr += " " + hnrZusatz;
  }
  if (strasse.empty()) {
    HaltE("EBZ nicht möglich"_ansi, "Bei der Adresse fehlt die Angabe der Strasse."_ansi);
    return 99;
  }
  xml.CharElement("Strasse", strasse);
  // Without a number, versions before 1.5.0 get "0" and later ones leave the element out.
  if (!hnr.empty())
    xml.CharElement("Hausnummer", hnr);
  else if (!from150)
    xml.CharElement("Hausnummer", "0");
  return 0;
}

// Address: the card's from 1.4.0 when it holds a street, else the record's.
int WriteInsuredAddress(CKtXMLWriter& xml, const std::string& version, const Insured& in) {
  // These are plain string comparisons of dotted versions: "1.6.0" and "2.1.0" pass "1.5.0", and
  // "1.4.0" does not.
  const bool from150 = version >= "1.5.0";
  const bool cardAddress = version >= "1.4.0" && in.fromCard && !IsBlank(in.egk.m_Strasse);
  if (int error = WriteStreet(xml, cardAddress, from150, in)) return error;
  const std::string land = cardAddress ? in.egk.m_Wohnsitzlaendercode : in.pat.m_Land;
  xml.CharElement("Postleitzahl", Trim(cardAddress ? in.egk.m_Postleitzahl : in.pat.m_PLZ));
  xml.CharElement("Ort", Trim(cardAddress ? in.egk.m_Ort : in.pat.m_Ort));
  xml.CharElement("Laendercode", IsBlank(land) ? "D" : Trim(land));
  // The read date is written only from 1.5.0 on, for card kind "G" with a non-blank date.
  if (from150 && in.vdesc.m_KartenArt == "G" && !IsBlank(in.vdesc.m_EinleseDatum))
    xml.CharElement("Karteneinlesedatum", Trim(in.vdesc.m_EinleseDatum));
  return 0;
}

// The dentist block's content from the practice owner's address: 0, else 2
// when that address is missing.
int WriteDentist(CKtXMLWriter& xml, const std::string& abrNr, const std::string& zaNr, const CZMandant& mandant) {
  xml.CharElement("Abrechnungsnummer", abrNr);
  xml.CharElement("Zahnarztnummer", Trim(zaNr));
  CZAdr adr(dbDatabaseRO);
  adr.ClearAll();
  adr.m_AdrNr = mandant.m_AdrNr;
  // A blank address number fails without a lookup. Code 2 reaches FillAntrag with a trace only and
  // no message box.
  if (IsBlank(mandant.m_AdrNr) || adr.GetByK1() != kKtOk) {
    MOX_TRACE(1, kTrace, "FillAntrag: owner address %s missing", mandant.m_AdrNr.c_str());
    return 2;
  }
  std::string praxisName = adr.MakeFullName(0);
  if (!IsBlank(adr.m_Name2)) praxisName += " " + Trim(adr.m_Name2);
  // The limits are: name 45, street 56, place 40, phone 20. The phone is cut before trimming, so
  // leading blanks count toward its 20.
  xml.CharElement("Name", Cut(praxisName, 45));
  xml.CharElement("Strasse_und_Hausnummer", Cut(Trim(adr.m_Strasse), 56));
  xml.CharElement("Postleitzahl", Trim(adr.m_PLZ));
  xml.CharElement("Ort", Cut(Trim(adr.m_Ort), 40));
  // The business number is used unless it is empty; a blank but non-empty business number still
  // wins over the private one.
  const std::string tel = Trim(Cut(adr.m_TelGeschaeft.empty() ? adr.m_TelPrivat : adr.m_TelGeschaeft, 20));
  if (!tel.empty()) xml.CharElement("Telefonnummer", tel);
  if (!IsBlank(adr.m_EMail)) xml.CharElement("E_Mail", Trim(adr.m_EMail));
  return 0;
}

// The insured block, then the dentist block: 0 or the first error.
int WriteBlocks(CEplanAntrag& rec, const std::string& prefix, const Insured& in, const std::string& abrNr,
                const std::string& zaNr, const CZMandant& mandant) {
  CKtXMLWriter& xml = rec.m_xml;
  // Each block element gets the caller's prefix and its children the "bas" namespace.
  // UseNameSpace("") after each EndElement keeps later elements out of "bas". An error returns at
  // once with the block still open.
  xml.StartElement(prefix + "Versicherter");
  xml.UseNameSpace("bas");
  if (int error = WriteInsurance(xml, rec.m_sIK, in)) return error;
  WriteInsuredName(xml, in);
  if (int error = WriteInsuredAddress(xml, rec.m_sVersion, in)) return error;
  xml.EndElement();
  xml.UseNameSpace("");
  xml.StartElement(prefix + "Zahnarzt");
  xml.UseNameSpace("bas");
  if (int error = WriteDentist(xml, abrNr, zaNr, mandant)) return error;
  xml.EndElement();
  xml.UseNameSpace("");
  return 0;
}

}  // namespace

int CEplanAntrag::FillAntrag(const std::string& patNr, const std::string& zaNrIn, const std::string& date,
                             const std::string& nachrichtentyp, const std::string& version) {
  CKtTraceScope trace("EBZ", __FILE__, __LINE__, "CEplanAntrag::FillAntrag", patNr);
  m_nError = 0;
  // m_sVersion holds the dotted form read by WriteHeader and WriteInsuredAddress. It must be set
  // before either runs; 98 when its compact form is not a valid version.
  m_sVersion = DottedVersion(version);
  if (!IsValidEBZVersion(CompactVersion(m_sVersion))) return trace.Return(m_nError = 98);

  // The treating dentist's number (ZANR) and the practice owner.
  std::string zaNr;
  CZMandant mandant(dbDatabaseRO);
  // ReadStempel fills zaNr and mandant for the date; failure gives 1.
  if (!ReadStempel(zaNrIn, date, zaNr, mandant, false)) return trace.Return(m_nError = 1);
  Insured insured;
  // Runs before the document is started, so a missing insurance writes nothing. It also sets
  // m_sIK, which WriteHeader needs for ik_krankenkasse.
  if (int error = ReadInsured(*this, patNr, date, insured)) return trace.Return(m_nError = error);

  m_xml.StartDocument(xml::Encoding::Iso8859_15);
  std::string abrNr;
  if (!WriteHeader(*this, nachrichtentyp, mandant, abrNr)) return trace.Return(m_nError = 3);
  // "MIT" gives a Mitteilung with "mit:" blocks; every other kind gives an Antrag with "ant:".
  const bool mitteilung = nachrichtentyp == "MIT";
  m_xml.UseNameSpace("");
  m_xml.StartElement(mitteilung ? "Mitteilung" : "Antrag");
  if (int error = WriteBlocks(*this, mitteilung ? "mit:" : "ant:", insured, abrNr, zaNr, mandant)) return trace.Return(m_nError = error);
  // Errors the writer collected without failing a call also end as 3.
  if (!m_xml.Ok()) {
    MOX_TRACE(1, kTrace, "FillAntrag: writer: %s", m_xml.GetError().c_str());
    return trace.Return(m_nError = 3);
  }
  // Returns 0 with Nutzdaten and the Antrag or Mitteilung element still open for the plan content.
  return trace.Return(0);
}
