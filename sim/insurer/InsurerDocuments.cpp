// The insurer's answer and error documents, written as text with their own
// small escaping (UTF-8).
#include <string>

#include "Insurer.h"
#include "../common/SimXml.h"

namespace insurer {
namespace {

// Escapes only the value; the element name is written as given, so callers pass fixed names.
std::string El(const std::string& name, const std::string& value) {
  return "<" + name + ">" + sim::XmlEscape(value) + "</" + name + ">";
}

// Needs o.now to hold the 14 digits YYYYMMDDHHMMSS that Parse in main checks. Characters 0 to 7
// give erstellungsdatum, and a time part 093005 gives erstellungszeit "09:30:05".
std::string Root(const Options& o, const std::string& version, const std::string& kind) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nutzdaten";
  if (!o.omitCreationDate) s += " erstellungsdatum=\"" + o.now.substr(0, 8) + "\"";
  s += " erstellungszeit=\"" + o.now.substr(8, 2) + ":" + o.now.substr(10, 2) + ":" + o.now.substr(12, 2) + "\"";
  return s + " verfahrenskennzeichen=\"EEBZ0\" logische_version=\"" + sim::XmlEscape(version) + "\" nachrichtentyp=\"" + kind +
         "\">\n";
}

// approved gives 1 and missing gives 2; rejected gives 3, as would error or fatal if they ever
// reached here.
std::string Kennzeichen(const std::string& answer) {
  if (answer == "approved") return "1";
  if (answer == "missing") return "2";
  return "3";
}

// Only ZER and KFO get an approval block, and any other message type gets none. Apart from the
// subsidy code and the decision date, its figures are fixed.
std::string Bewilligung(const Options& o, const Application& app) {
  if (app.nachrichtentyp == "ZER")
    return "  <Angaben_zur_Bewilligung_von_Zahnersatz>" + El("Zuschusshoehe", o.subsidy) +
           El("Härtefallkennzeichen", "0") + "<Festzuschuesse>" + El("Summe_Festzuschussbetraege", "1234.56") +
           "<Befund_fuer_Festzuschuss>" + El("Befund", "2.1") + El("Zahn", "15") + El("Anzahl", "1") +
           "</Befund_fuer_Festzuschuss></Festzuschuesse></Angaben_zur_Bewilligung_von_Zahnersatz>\n";
  if (app.nachrichtentyp == "KFO")
    return "  <Angaben_zur_Bewilligung_von_KFO>" + El("Zuschuss_KFO", o.subsidy) +
           El("Anspruchsbeginn", o.now.substr(0, 8)) + "</Angaben_zur_Bewilligung_von_KFO>\n";
  return {};
}

}  // namespace

// Elements follow a fixed order. With Antwortkennzeichen 3, each reason code is paired with
// Begruendungsart 1, and Begruendungen stays empty when no reasons were given. Only 1 adds the
// approval block.
std::string AnswerDocument(const Options& o, const Application& app) {
  const std::string kz = Kennzeichen(o.answer);
  std::string s = Root(o, app.version, "ANW") + " <Antwort>\n";
  s += "  " + El("Verarbeitungskennzeichen", "1") + "\n";
  s += "  " + El("Antragsnummer_Mitteilungsnummer", app.antrag) + "\n";
  s += "  " + El("Antwortkennzeichen", kz) + "\n";
  if (kz == "3") {
    s += "  " + El("Erlaeuterung", "Der Antrag wurde abgelehnt.") + "\n  <Begruendungen>";
    for (const auto& code : o.reasons) s += El("Begruendungsschluessel", code) + El("Begruendungsart", "1");
    s += "</Begruendungen>\n";
  }
  s += "  " + El("Datum_der_Entscheidung", o.now.substr(0, 8)) + "\n";
  if (kz == "1") s += Bewilligung(o, app);
  return s + " </Antwort>\n</Nutzdaten>\n";
}

std::string ErrorDocument(const Options& o, const std::string& antrag, const std::string& nummer,
                          const std::string& text, const std::string& xpath) {
  // The version is fixed at 1.6.0 whatever the application used, since no Application is passed
  // in.
  std::string s = Root(o, "1.6.0", "FEH") + " <Fehlernachricht>\n";
  if (!antrag.empty()) s += "  " + El("Antragsnummer_Mitteilungsnummer", antrag) + "\n";
  s += "  <Fehler><Fehlerinformation>" + El("Fehlernummer", nummer) + El("Fehlertext", text);
  if (!xpath.empty()) s += El("XPath", xpath);
  return s + "</Fehlerinformation></Fehler>\n </Fehlernachricht>\n</Nutzdaten>\n";
}

}  // namespace insurer
