// The practice's own tax-audit export: patients, treatment entries, lab
// invoices with their positions and archive entries of a period, written as
// a GDPdU folder (INDEX.XML, the definition, one data file per table).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/Result.h"

namespace gdpdu {

struct ExportAuftrag {
  std::string ordner;  // Windows or native path (CP1252); created when missing
  std::string von;     // "YYYYMMDD"; empty: from the earliest row
  std::string bis;     // "YYYYMMDD"; empty: today
  bool ersetzen = false;  // an existing folder may hold files (an earlier export)
};

struct ExportTabelle {
  std::string name;   // CP1252
  std::string datei;  // file name in the folder
  std::int64_t zeilen = 0;
};

struct ExportErgebnis {
  std::vector<ExportTabelle> tabellen;
  // UTF-8: values written other than stored (a stored date that is none,
  // written empty), one line each.
  std::vector<std::string> warnungen;
};

// Writes the export from the open practice database. The data files are
// written first, each complete or not at all, then the definition and last
// INDEX.XML, so an index only ever describes complete files. A stale
// INDEX.XML in the folder is removed before anything is written; on failure
// the files of this run are removed again. Errors name the table and the
// row or file (UTF-8). Shows the host's progress box while it works.
support::Result<ExportErgebnis> ExportierePraxis(const ExportAuftrag& auftrag);

}  // namespace gdpdu
