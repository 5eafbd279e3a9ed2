/*
 * Registers the spreadsheet program as the local server of the "Excel.Application" automation
 * class for every root at setup step 655. A demo root also has ".xlsx" registered to its recording
 * opener. Each step's status is combined through support::FirstError.
 */
#include "export/ExcelSetup.h"

#include "compat/InstallDirs.h"
#include "compat/ProgramScript.h"
#include "compat/Registry.h"
#include "compat/RootSetup.h"
#include "compat/ShellAssociation.h"
#include "support/FirstError.h"

namespace exporttool {

support::Status RegisterSpreadsheetProgram(const std::vector<std::pair<std::string, std::string>>& environment) {
  using compat::HKEY_CLASSES_ROOT;
  const auto program = compat::FindPlugin("MOXFREMD_SPREADSHEET_SIM", "mox-spreadsheet");
  // The program script, the class id under the ProgID, and the program path as the class's
  // LocalServer32.
  return support::FirstError({
      compat::InstallProgramScript({kSpreadsheetProgram, program, environment, {}, "tabelle.exe"}),
      compat::RegWriteString(HKEY_CLASSES_ROOT, "Excel.Application\\CLSID", "", kSpreadsheetClsid),
      compat::RegWriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kSpreadsheetClsid + "\\LocalServer32", "",
                             kSpreadsheetProgram),
  });
}

namespace {

// A demo root opens the written workbooks with its recording opener (step 590).
support::Status SetUp(const compat::RootSetupOptions& options) {
  // A non-demo root passes an empty Status where the demo adds the file type registration.
  return support::FirstError({RegisterSpreadsheetProgram(),
                              options.demo ? compat::RegisterFileType(".xlsx", "MoxDemo.Dokument") : support::Status{}});
}

// Registered for setup step 655 under the label shown.
const compat::RootSetupRegistrar g_spreadsheet(655, "spreadsheet program (Excel.Application)", SetUp);

}  // namespace
}  // namespace exporttool
