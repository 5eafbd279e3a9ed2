// The built-in schema of the lab invoice format and the look-up of the schema
// a file is validated against.
//
// The built-in schema accepts every 4.x file: it fixes the structure (one
// invoice, one to three VAT groups, at least one position each), the required
// attributes and integer values, but neither the fee-list numbers nor the
// exact version text, which change from one published version to the next.
#include "labinvoice/LabRechSchema.h"

#include <filesystem>
#include <mutex>

#include "compat/PathMap.h"
#include "compat/posix/AtomicFile.h"
#include "host/Paths.h"
#include "xml/XmlSecurity.h"

namespace fs = std::filesystem;

namespace labinvoice {
namespace {

// The file name under which the built-in schema is written into the temp folder.
constexpr const char* kEingebautName = "Laborabrechnung_moxfremd_4.xsd";

// EingebautesSchema compares this text byte for byte with the file on disk, so any change here
// rewrites that file on next use. Ganzzahl's 9 digits keep every value below 1,000,000,000 and so
// inside an int. Datum also admits an empty or space-padded date.
constexpr const char* kSchemaText = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified" attributeFormDefault="unqualified">
  <xs:simpleType name="Ganzzahl">
    <xs:restriction base="xs:integer"><xs:totalDigits value="9"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Text50">
    <xs:restriction base="xs:string"><xs:maxLength value="50"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Positionsart">
    <xs:restriction base="xs:string">
      <xs:enumeration value="BEL"/><xs:enumeration value="NBL"/><xs:enumeration value="EDM"/>
      <xs:enumeration value="MAT"/><xs:enumeration value="RBT"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Datum">
    <xs:restriction base="xs:string"><xs:pattern value="\s*([0-9]{4}-[0-9]{2}-[0-9]{2})?\s*"/></xs:restriction>
  </xs:simpleType>
  <xs:element name="Laborabrechnung">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Rechnung">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="MWST-Gruppe" minOccurs="1" maxOccurs="3">
                <xs:complexType>
                  <xs:sequence>
                    <xs:element name="Position" minOccurs="1" maxOccurs="unbounded">
                      <xs:complexType>
                        <xs:attribute name="Art" type="Positionsart" use="required"/>
                        <xs:attribute name="Nummer" use="optional">
                          <xs:simpleType>
                            <xs:restriction base="xs:string"><xs:maxLength value="10"/></xs:restriction>
                          </xs:simpleType>
                        </xs:attribute>
                        <xs:attribute name="Beschreibung" use="required">
                          <xs:simpleType>
                            <xs:restriction base="xs:string"><xs:maxLength value="255"/></xs:restriction>
                          </xs:simpleType>
                        </xs:attribute>
                        <xs:attribute name="Einzelpreis" type="Ganzzahl" use="required"/>
                        <xs:attribute name="Menge" type="Ganzzahl" use="required"/>
                      </xs:complexType>
                    </xs:element>
                  </xs:sequence>
                  <xs:attribute name="Zwischensumme_netto" type="Ganzzahl" use="required"/>
                  <xs:attribute name="Mehrwertsteuersatz" type="Ganzzahl" use="required"/>
                  <xs:attribute name="Mehrwertsteuerbetrag" type="Ganzzahl" use="required"/>
                </xs:complexType>
              </xs:element>
            </xs:sequence>
            <xs:attribute name="Laborsoftwarehersteller" type="Text50" use="optional"/>
            <xs:attribute name="Laborsoftware" type="Text50" use="optional"/>
            <xs:attribute name="Laborsoftwareversion" type="Text50" use="optional"/>
            <xs:attribute name="Laborname" type="xs:string" use="required"/>
            <xs:attribute name="Labor-ID" type="Text50" use="optional"/>
            <xs:attribute name="Herstellungsort" type="Text50" use="required"/>
            <xs:attribute name="Abrechnungsbereich" use="required">
              <xs:simpleType>
                <xs:restriction base="xs:string"><xs:maxLength value="3"/></xs:restriction>
              </xs:simpleType>
            </xs:attribute>
            <xs:attribute name="NEM_Einzelpreis" type="Ganzzahl" use="optional"/>
            <xs:attribute name="NEM_Abrechnungseinheiten" type="Ganzzahl" use="optional"/>
            <xs:attribute name="Laborlieferdatum" type="Datum" use="required"/>
            <xs:attribute name="Laborrechnungsnummer" type="Text50" use="required"/>
            <xs:attribute name="Auftragsnummer" type="Text50" use="required"/>
            <xs:attribute name="Gesamtbetrag_netto" type="Ganzzahl" use="required"/>
            <xs:attribute name="Mehrwertsteuer_gesamt" type="Ganzzahl" use="required"/>
            <xs:attribute name="Gesamtbetrag_brutto" type="Ganzzahl" use="required"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="Version" type="Text50" use="optional"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// With the error_code overload, a path that cannot be checked counts as no file instead of
// throwing.
bool IstDatei(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

// Returns the path of the built-in schema on disk, writing the file only when it is missing or
// differs. When the write fails it returns an empty string, which FromXMLFile reports as an
// unreadable schema.
std::string EingebautesSchema() {
  // Serializes callers, so two threads never check and write the file at the same time.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const fs::path ordner = compat::MapPath(GetMoxTempPath() + "LabRechKZBV\\");
  const fs::path datei = ordner / kEingebautName;
  auto vorhanden = compat::posix::ReadWholeFile(datei);
  if (vorhanden && *vorhanden == kSchemaText) return datei.string();
  std::error_code ec;
  // The error is ignored here; a folder that cannot be made shows up as a failed write below.
  fs::create_directories(ordner, ec);
  if (!xml::WriteFileAtomic(datei, kSchemaText)) return {};
  return datei.string();
}

// Looks for the named schema first beside the invoice, only when a folder is given. It then tries
// the schema folder under the read-only data path, and otherwise falls back to the built-in
// schema.
std::string SchemaFuer(const std::string& name, const std::string& ordner) {
  // Only the file name of the location counts: it is a hint from outside and
  // never a way onto the network or into another folder.
  std::string datei = name.substr(name.find_last_of("/\\") + 1);
  // Empty, "." and ".." name no file and go straight to the built-in schema.
  if (!datei.empty() && datei != "." && datei != "..") {
    if (!ordner.empty()) {
      // filename() keeps only the last component of the mapped name.
      fs::path neben = fs::path(ordner) / compat::MapPath(datei).filename();
      if (IstDatei(neben)) return neben.string();
    }
    fs::path ro = compat::MapPath(GetMoxDataROPath() + kSchemaOrdner + datei);
    if (IstDatei(ro)) return ro.string();
  }
  return EingebautesSchema();
}

}  // namespace labinvoice
