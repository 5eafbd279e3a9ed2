// The spreadsheet program of this installation, registered as the automation
// class "Excel.Application": "C:\Programme\MoxTabelle\tabelle.exe" (a script
// running mox-spreadsheet, MOXFREMD_SPREADSHEET_SIM overriding it) as the
// class's local server. `moxfremd init` does it for every root (step 655; a
// demo root also opens ".xlsx" with its recording opener).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace exporttool {

inline constexpr const char* kSpreadsheetClsid = "{6D0F5E2A-2C8D-4B5E-9A10-7E3C1D2F4A60}";
inline constexpr const char* kSpreadsheetProgram = "C:\\Programme\\MoxTabelle\\tabelle.exe";

// Registers the program; `environment` goes into its script (tests).
support::Status RegisterSpreadsheetProgram(const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace exporttool
