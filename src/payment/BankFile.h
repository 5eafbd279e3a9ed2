// The Bundesbank's bank-code file (Bankleitzahlendatei): fixed-width records
// of 168 characters (174 with the IBAN rule of later files), published in
// ISO-8859-1; copies re-encoded as UTF-8 are read too. Columns (1-based):
// BLZ 1-8, Merkmal 9 (1 the bank, 2 a branch), Bezeichnung 10-67, PLZ 68-72,
// Ort 73-107, Kurzbezeichnung 108-134, PAN 135-139, BIC 140-150,
// Prüfziffermethode 151-152, Datensatznummer 153-158, Änderungskennzeichen
// 159 (A/D/M/U), BLZ-Löschung 160 (0/1), Nachfolge-BLZ 161-168, IBAN-Regel
// 169-174.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

namespace payment {

// Largest file taken: the full directory is about 3.5 MB.
constexpr std::uintmax_t kMaxBankFileSize = 64u * 1024 * 1024;

struct BankFile {
  std::string latin1;     // every record as ISO-8859-1, CR LF after each
  std::size_t records = 0;
  std::size_t banks = 0;  // records with Merkmal 1
};

// Checks every record and gives the file as Latin-1. The error names the
// line and the field: nothing is taken from a file with one bad record.
support::Result<BankFile> ParseBankFile(std::string_view bytes);

// The bank directory the bank-data library reads: "blz.txt" in its folder.
std::filesystem::path BankDirectoryFile();

// Reads FILE, checks it whole and replaces the library's directory
// atomically. On any error the directory stays as it was.
support::Result<BankFile> UpdateBankDirectory(const std::filesystem::path& file);

}  // namespace payment
