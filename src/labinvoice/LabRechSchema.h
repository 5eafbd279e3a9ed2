// The schema of the lab invoice format that the library carries itself, used
// when a file names no schema or one that is found neither beside the file nor
// in the read-only data folder.
#pragma once
#include <string>

namespace labinvoice {

// Folder of the read-only data where schemas of the format are looked up.
inline constexpr const char* kSchemaOrdner = "Laborabrechnung\\";
// The schema name written into every invoice file.
inline constexpr const char* kSchemaName = "Laborabrechnungsdaten_(KZBV-VDZI-VDDS).xsd";

// Native path of the built-in schema, written below the temp folder on first
// use (and again when it went missing or differs); empty when it could not be
// written.
std::string EingebautesSchema();

// The schema for an invoice: `name` is the file name the document gives in
// xsi:noNamespaceSchemaLocation (may be empty), `ordner` the document's folder
// on the file system (empty for a file of the store). Beside the file, then
// the read-only data folder, then the built-in schema.
std::string SchemaFuer(const std::string& name, const std::string& ordner);

}  // namespace labinvoice
