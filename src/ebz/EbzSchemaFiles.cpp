// `moxfremd init`: the EBZ files of the read-only data folder (Telematik\).
//
// The practice normally installs the published schemas and preview
// stylesheets; in their place this installs schemas of the document frame
// (root with the attributes of its version, application and notification
// element, insured and dentist blocks; module content accepted as it comes)
// and one simple stylesheet under every name the preview looks for.
// The schemas are generated from the same version and namespace tables the
// writer uses, with the namespace base of the installation; after a change
// of that setting `moxfremd init` installs them again.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "compat/InstallDirs.h"
#include "compat/PathMap.h"
#include "compat/RootSetup.h"
#include "compat/posix/AtomicFile.h"
#include "ebz/EbzNamespaces.h"
#include "ebz/EbzSchemas.h"
#include "host/records/KtDatabase.h"

namespace ebz {
namespace {

namespace fs = std::filesystem;

// Each prefix in the map becomes an xmlns declaration in key order, as std::map sorts it; for
// DatSchema that is ant, dat, mit.
std::string Header(const std::string& target, const std::map<std::string, std::string>& prefixes) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Frame of the EBZ documents, provided by moxfremd in place of the published schema. -->\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" + target + "\"";
  for (const auto& [prefix, uri] : prefixes) out += " xmlns:" + prefix + "=\"" + uri + "\"";
  return out + " elementFormDefault=\"qualified\" attributeFormDefault=\"unqualified\">\n";
}

// The schemaLocation is a bare file name, so the imported file must lie in the same folder as the
// importing one.
std::string Import(const std::string& ns, const std::string& file) {
  return "  <xs:import namespace=\"" + ns + "\" schemaLocation=\"" + file + "\"/>\n";
}

// Every simple type here derives from xs:string; the facets are raw markup, e.g. Restricted("IK",
// Pattern("[0-9]{9}")) allows exactly nine digits.
std::string Restricted(const std::string& name, const std::string& facets) {
  return "  <xs:simpleType name=\"" + name + "\"><xs:restriction base=\"xs:string\">" + facets +
         "</xs:restriction></xs:simpleType>\n";
}

std::string Pattern(const std::string& p) { return "<xs:pattern value=\"" + p + "\"/>"; }
// Length(1, 20) gives a non-empty string of at most 20 characters.
std::string Length(int min, int max) {
  return "<xs:minLength value=\"" + std::to_string(min) + "\"/><xs:maxLength value=\"" + std::to_string(max) + "\"/>";
}

// The type always gets the "bas:" prefix, so El only fits schemas that declare bas, which is the
// basis schema here.
std::string El(const std::string& name, const std::string& type, bool optional = false) {
  return std::string("      <xs:element name=\"") + name + "\" type=\"bas:" + type + "\"" +
         (optional ? " minOccurs=\"0\"" : "") + "/>\n";
}

// Basis: the types of the insured and dentist blocks.
std::string BasisSchema(const std::string& dotted) {
  const std::string bas = BlockBasisNamespace(dotted);
  // Lexicographic string comparison: "1.6.0" and "1.5.0" count as from 1.5.0 on, "1.4.0" does not.
  const bool from150 = dotted >= "1.5.0";
  std::string s = Header(bas, {{"bas", bas}});
  s += Restricted("IK", Pattern("[0-9]{9}"));
  s += Restricted("Datum", Pattern("[0-9]{8}"));
  s += Restricted("KVNR", Pattern("[A-Z][0-9]{9}"));
  s += Restricted("Ziffer", Pattern("[0-9]"));
  s += Restricted("Zweistellig", Pattern("[0-9]{2}"));
  s += Restricted("Abrechnungsnummer", Pattern("[0-9]{8}"));
  s += Restricted("Zahnarztnummer", Pattern("[0-9]{9}"));
  // Makes Text3 to Text100. Each TextN used by El below needs its n in this list, or the schema
  // refers to an undefined type.
  for (int n : {3, 8, 10, 12, 20, 40, 45, 46, 56, 100}) s += Restricted("Text" + std::to_string(n), Length(1, n));
  s += "  <xs:complexType name=\"Versicherter_Typ\">\n    <xs:sequence>\n";
  s += El("Krankenkasse", "IK");
  // The insured person has either a KVNR or a replacement number, never both; the extra "  " only
  // indents El's output one level deeper.
  s += "      <xs:choice>\n  " + El("Krankenversichertennummer", "KVNR") + "  " + El("Ersatznummer", "Text12") +
       "      </xs:choice>\n";
  s += El("Versichertenart", "Ziffer") + El("Besondere_Personengruppe", "Zweistellig");
  s += El("Name", "Text45") + El("Vorname", "Text45") + El("Geburtsdatum", "Datum");
  s += El("Titel", "Text20", true) + El("Namenszusatz", "Text20", true) + El("Vorsatzwort", "Text20", true);
  // The address is either a post box or a street; from 1.5.0 on the house number may be left out.
  s += "      <xs:choice>\n        <xs:sequence>\n  " + El("Postfach", "Text8") + "        </xs:sequence>\n";
  s += "        <xs:sequence>\n  " + El("Strasse", "Text46") + "  " + El("Hausnummer", "Text10", from150) +
       "        </xs:sequence>\n      </xs:choice>\n";
  s += El("Postleitzahl", "Text10") + El("Ort", "Text40") + El("Laendercode", "Text3");
  // The card reading date exists only from 1.5.0 on, and there it is optional.
  if (from150) s += El("Karteneinlesedatum", "Datum", true);
  s += "    </xs:sequence>\n  </xs:complexType>\n";
  s += "  <xs:complexType name=\"Zahnarzt_Typ\">\n    <xs:sequence>\n";
  s += El("Abrechnungsnummer", "Abrechnungsnummer") + El("Zahnarztnummer", "Zahnarztnummer");
  s += El("Name", "Text45") + El("Strasse_und_Hausnummer", "Text56") + El("Postleitzahl", "Text10") +
       El("Ort", "Text40") + El("Telefonnummer", "Text20", true) + El("E_Mail", "Text100", true);
  s += "    </xs:sequence>\n  </xs:complexType>\n</xs:schema>\n";
  return s;
}

// ANT or MIT: the two blocks as global elements of that namespace.
std::string BlockSchema(const std::string& target, const std::string& dotted, const std::string& basisFile) {
  // Block schemas define no types of their own. They declare the two global elements with types
  // from the basis namespace, which they import by file name.
  const std::string bas = BlockBasisNamespace(dotted);
  std::string s = Header(target, {{"bas", bas}});
  s += Import(bas, basisFile);
  s += "  <xs:element name=\"Versicherter\" type=\"bas:Versicherter_Typ\"/>\n";
  s += "  <xs:element name=\"Zahnarzt\" type=\"bas:Zahnarzt_Typ\"/>\n</xs:schema>\n";
  return s;
}

// The attributes of "Nutzdaten" for the version (order is not a schema matter).
std::string RootAttributes(const std::string& dotted) {
  // Comparisons below use the short form of the version, e.g. "1.1".
  const std::string v = ShortVersion(dotted);
  auto att = [](const std::string& name, const std::string& rest) {
    return "      <xs:attribute name=\"" + name + "\" use=\"required\" " + rest + "/>\n";
  };
  std::string s;
  // Only version 1.1 carries the billing number, and only up to 1.4 the dentist's KIM address.
  if (v == "1.1") s += att("abrechnungsnummer", "type=\"dat:Abrechnungsnummer\"");
  if (v == "1.1" || v == "1.2" || v == "1.3" || v == "1.4") s += att("kim_adresse_zahnarzt", "type=\"dat:Text\"");
  s += att("ik_krankenkasse", "type=\"dat:IK\"");
  s += att("erstellungsdatum", "type=\"dat:Datum\"");
  s += att("erstellungszeit", "type=\"dat:Zeit\"");
  // Fixed values make a document that names another procedure or logical version fail validation
  // against this version's schema.
  s += att("verfahrenskennzeichen", "type=\"xs:string\" fixed=\"EEBZ0\"");
  s += att("logische_version", "type=\"xs:string\" fixed=\"" + dotted + "\"");
  s += att("nachrichtentyp", "type=\"dat:Nachrichtentyp\"");
  // From 1.2 on, the maker's reference number and the software name are required.
  if (v != "1.1") {
    s += att("aktenzeichen_softwarehersteller", "type=\"dat:Aktenzeichen\"");
    s += att("softwarename_und_version", "type=\"dat:Text\"");
  }
  // The types carry the "dat:" prefix and so only resolve inside DatSchema's output.
  return s;
}

std::string DatSchema(const std::string& dotted, const std::string& antFile, const std::string& mitFile) {
  const std::string dat = DatNamespace(dotted);
  // The ANT file targets the ZER block namespace, so applications of every kind share it, while
  // notifications use the MIT namespace.
  const std::string ant = BlockNamespace("ZER", dotted);
  const std::string mit = BlockNamespace("MIT", dotted);
  std::string s = Header(dat, {{"dat", dat}, {"ant", ant}, {"mit", mit}});
  s += Import(ant, antFile) + Import(mit, mitFile);
  s += Restricted("IK", Pattern("[0-9]{9}")) + Restricted("Datum", Pattern("[0-9]{8}")) +
       Restricted("Zeit", Pattern("[0-9]{2}:[0-9]{2}:[0-9]{2}")) + Restricted("Aktenzeichen", Pattern("[0-9]{3}")) +
       Restricted("Abrechnungsnummer", Pattern("[0-9]{8}")) + Restricted("Text", Length(1, 256));
  s += "  <xs:simpleType name=\"Nachrichtentyp\"><xs:restriction base=\"xs:string\">";
  // The message type is limited to these eight values.
  for (const char* kind : {"ZER", "KFO", "KBR", "KGL", "PAR", "PMB", "UPT", "MIT"})
    s += std::string("<xs:enumeration value=\"") + kind + "\"/>";
  s += "</xs:restriction></xs:simpleType>\n";
  // Application and notification have the same shape: Versicherter and Zahnarzt from their block
  // namespace, then any number of elements from namespaces other than dat, validated only where a
  // schema for them is at hand (lax).
  for (const auto& [type, block] : {std::pair<const char*, const char*>{"Antrag_Typ", "ant"}, {"Mitteilung_Typ", "mit"}})
    s += std::string("  <xs:complexType name=\"") + type + "\">\n    <xs:sequence>\n      <xs:element ref=\"" + block +
         ":Versicherter\"/>\n      <xs:element ref=\"" + block +
         ":Zahnarzt\"/>\n      <xs:any namespace=\"##other\" processContents=\"lax\" minOccurs=\"0\" "
         "maxOccurs=\"unbounded\"/>\n    </xs:sequence>\n  </xs:complexType>\n";
  // The root holds exactly one of Antrag or Mitteilung, with the version's attributes.
  s += "  <xs:element name=\"Nutzdaten\">\n    <xs:complexType>\n      <xs:choice>\n"
       "        <xs:element name=\"Antrag\" type=\"dat:Antrag_Typ\"/>\n"
       "        <xs:element name=\"Mitteilung\" type=\"dat:Mitteilung_Typ\"/>\n      </xs:choice>\n";
  s += RootAttributes(dotted);
  s += "    </xs:complexType>\n  </xs:element>\n</xs:schema>\n";
  return s;
}

support::Status WriteFile(const fs::path& path, const std::string& text) {
  // Overwrites an existing file in place.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // The stream state is checked after close, so a failed open, write or flush all report Io.
  if (!out) return support::MakeError(support::Errc::Io, "cannot write " + path.string());
  return {};
}

// Source folder of the single stylesheet that is copied under every preview name.
fs::path DataTelematik() { return compat::DataDir() / "telematik"; }

}  // namespace

std::vector<std::pair<std::string, std::string>> FrameSchemaFiles(const std::string& dotted) {
  const std::string dat = DatSchemaFileName(dotted);
  // Assumes a four-character extension; a name "X.xsd" gives the stem "X" and the files
  // "X-basis.xsd", "X-ANT.xsd" and "X-MIT.xsd".
  const std::string stem = dat.substr(0, dat.size() - 4);  // without ".xsd"
  const std::string basis = stem + "-basis.xsd", ant = stem + "-ANT.xsd", mit = stem + "-MIT.xsd";
  // The DAT schema is given the ANT and MIT names for its imports, and the block schemas are given
  // the basis name. Every call builds all four texts, even for a caller that needs only the names.
  return {{dat, DatSchema(dotted, ant, mit)},
          {basis, BasisSchema(dotted)},
          {ant, BlockSchema(BlockNamespace("ZER", dotted), dotted, basis)},
          {mit, BlockSchema(BlockNamespace("MIT", dotted), dotted, basis)}};
}

const std::vector<std::string>& PreviewStylesheetNames() {
  // Built once on the first call; later calls return the same vector.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    auto range = [&names](const std::string& kind, const std::vector<std::string>& versions) {
      // E.g. kind "ZER" with "1.2.0" gives "Stylesheet_EBZ_ZER_1.2.0.xsl".
      for (const auto& v : versions) names.push_back("Stylesheet_EBZ_" + kind + "_" + v + ".xsl");
    };
    range("ZER", {"1.2.0", "1.3.0", "1.4.0", "1.5.0", "1.6.0"});
    range("KFO", {"1.2.0", "1.3.0", "1.4.0", "1.5.0", "1.6.0"});
    range("KG-KB", {"1.2.0", "1.3.0", "1.4.0", "1.5.0", "16.0"});
    range("PAR", {"1.4.0", "1.5.0", "1.6.0"});
    range("PMB", {"1.4.0", "1.5.0", "1.6.0"});
    range("MIT", {"1.3.0", "1.4.0", "1.5.0", "1.6.0"});
    range("ANW", {"1.4.0", "1.5.0", "1.6.0"});
    // Four more names carry only a version and no document kind.
    for (const char* v : {"1.6.0", "1.7.0", "2.0.0", "2.1.0"}) names.push_back(std::string("Stylesheet_EBZ_") + v + ".xsl");
    return names;
  }();
  return kNames;
}

support::Status InstallTelematikFiles() {
  // The folder is given as a Windows path and mapped to the machine's path.
  const fs::path folder = compat::MapPath(TelematikFolder());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return support::MakeError(support::Errc::Io, "cannot make " + folder.string() + ": " + ec.message());
  // Writes the four schemas of every known version and stops at the first failed write; files
  // already written stay as they are.
  for (const auto& version : KnownLogicalVersions())
    for (const auto& [name, text] : FrameSchemaFiles(version))
      if (auto st = WriteFile(folder / name, text); !st) return st;
  // A missing template gives NotFound only after all schemas are written.
  const auto xsl = compat::posix::ReadWholeFile(DataTelematik() / "Stylesheet_EBZ.xsl");
  if (!xsl) return support::MakeError(support::Errc::NotFound, "missing " + (DataTelematik() / "Stylesheet_EBZ.xsl").string());
  for (const auto& name : PreviewStylesheetNames())
    if (auto st = WriteFile(folder / name, *xsl); !st) return st;
  return {};
}

namespace {

// The namespace base is a setting of the practice database: read it there
// when the database is there.
support::Status SetUpTelematik(const compat::RootSetupOptions&) {
  // Opens the practice database only when it is closed; when opening fails, the install still runs
  // and the default namespace base applies.
  const bool opened = !dbDatabaseRO.IsOpen() && host::OpenPracticeDatabase().ok();
  auto st = InstallTelematikFiles();
  // Closes only what this call opened, leaving a database opened by the caller as it was.
  if (opened) host::ClosePracticeDatabase();
  return st;
}

const compat::RootSetupRegistrar g_telematik(510, "EBZ schemas and stylesheets", SetUpTelematik);

}  // namespace
}  // namespace ebz
