// Pat2Kodak: the Kodak program started with the patient's folder and label.
#include <filesystem>

#include "compat/CommandLine.h"
#include "compat/PathMap.h"
#include "compat/Process.h"
#include "host/audit/HandOff.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/ResourceMutex.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "imaging/vendors/VendorPatient.h"
#include "imaging/vendors/VendorPrograms.h"
#include "moxfremd/VendorImaging.h"

namespace {

using namespace imaging::vendors;

constexpr size_t kLabelChars = 64;

bool FindProgram(std::string& program) {
  switch (FindKodak(program)) {
    case KodakLookup::Found:
      return true;
    case KodakLookup::NoInstallation:
      HaltE(kMsgStdCaption, "Kann Kodak-Installation nicht finden!");
      return false;
    case KodakLookup::NoProgram:
      HaltE(kMsgStdCaption, "Kann Kodak-Programm nicht finden!");
      return false;
  }
  return false;
}

// The folder the Kodak program keeps the patient's pictures in: a real
// folder on disk (the program reads and writes it itself).
bool MakePatientFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(compat::MapPath(folder), ec);
  return !ec;
}

// The three arguments are quoted by the start-up code's rules, so a double
// quote in a name stays inside its argument.
std::string CommandLine(const std::string& program, const std::string& folder, const std::string& label) {
  return compat::QuoteProgram(program) + " " + compat::QuoteArgument("-P" + folder, true) + " " +
         compat::QuoteArgument("-N" + label, true);
}

}  // namespace

extern "C" bool Pat2Kodak(const char* patientNumber) try {
  std::string program;
  if (!FindProgram(program)) return false;
  CZPatAdr pat(dbDatabaseRO);
  if (!ReadPatient(dbDatabaseRO, patientNumber ? patientNumber : "", pat)) return false;
  CResourceMutex guard("Kodak");
  if (!guard.Open(nullptr, ResourceInUseText("Kodak"))) return false;

  const std::string number = TrimBlanks(pat.m_PatNr);
  // The number names a folder: it must not climb out of the Kodak folder.
  if (!IsPlainName(number)) return false;
  const std::string folder = GetMoxDataPath() + "Kodak\\" + number;
  if (!MakePatientFolder(folder)) return false;
  std::string label = number + " - " + pat.m_Name;
  if (!pat.m_Vorname.empty()) label += ", " + pat.m_Vorname;
  label = label.substr(0, kLabelChars);
  std::string commandLine = CommandLine(program, folder, label);
  if (!host::audit::RecordHandOff({"Kodak", "Pat2Kodak", pat.m_PatNr, host::audit::kIdentity})) return false;
  return compat::WinExec(commandLine.c_str(), 5) > 31;
} MOX_EXPORT_CATCH("imaging", false)
