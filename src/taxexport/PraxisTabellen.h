// The tables of the practice's own export: their columns, and the writers
// that fill each data file from the practice database and the filed lab
// invoices. Internal to the export (PraxisExport.cpp drives them).
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "moxfremd/GDPDU.h"

namespace gdpdu {

// One export run: the period and what the writers learn on the way.
struct ExportLauf {
  std::string von;  // "YYYYMMDD"; empty: from the beginning
  std::string bis;  // "YYYYMMDD"
  std::set<std::string> patienten;  // patient numbers of the rows written
  std::string fruehestesDatum;      // earliest date of a row written
  std::function<void(const CGDPDUTable&)> zeile;  // after every row (progress)
  std::string fehler;  // CP1252, set by a writer that returns false
  std::vector<std::string> warnungen;  // CP1252: values written other than stored

  // The stored date as its column takes it: "YYYYMMDD" or empty. Anything
  // else (a birth date "00000000" the import accepts) is written empty with a
  // warning naming table, patient and column: one bad date must not stop the
  // whole export, nor pass unnoticed.
  std::string_view Datum(std::string_view tabelle, const std::string& patNr, std::string_view spalte,
                         const std::string& wert);

  // Whether a row of this date belongs into the period (dates compare as
  // texts, so a row without date lies before every start); notes the date
  // when it is one.
  bool ImZeitraum(const std::string& datum);
  // Writes one row, counts it and remembers its patient (none when empty);
  // false with `fehler` set when the table refuses it.
  bool Zeile(CGDPDUTable& tabelle, const std::string& patNr, std::initializer_list<std::string_view> werte);
  bool Fehler(std::string text);
};

CGDPDUTable PatientenTabelle();
CGDPDUTable BehandlungenTabelle();
CGDPDUTable ArchivTabelle();
CGDPDUTable LaborrechnungenTabelle();
CGDPDUTable LaborpositionenTabelle();

// Each writes the rows of the period into the open table; false with
// lauf.fehler set when a record or a row cannot be written.
bool SchreibeBehandlungen(CGDPDUTable& tabelle, ExportLauf& lauf);
bool SchreibeArchiv(CGDPDUTable& tabelle, ExportLauf& lauf);
bool SchreibeLabor(CGDPDUTable& rechnungen, CGDPDUTable& positionen, ExportLauf& lauf);
// The patients the rows written so far refer to (lauf.patienten).
bool SchreibePatienten(CGDPDUTable& tabelle, ExportLauf& lauf);

}  // namespace gdpdu
