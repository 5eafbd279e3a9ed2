// Pat2byzz: the patient into byzz's "DMTTRANS.INI", then byzz started.
#include <cstdlib>

#include "compat/ModuleState.h"
#include "compat/Profile.h"
#include "compat/Registry.h"
#include "frame/FremdProg.h"
#include "host/audit/HandOff.h"
#include "host/ExportGuard.h"
#include "host/KtDate.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/ResourceMutex.h"
#include "host/dialog/FileDialog.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "imaging/vddsmedia/TransferFile.h"
#include "imaging/vendors/VendorPatient.h"
#include "imaging/vendors/VendorPrograms.h"
#include "moxfremd/VendorImaging.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

namespace {

using namespace imaging::vendors;

// byzz.exe in the data folder or the registered one; else the user is asked
// and the choice registered as byzz's open command.
std::string FindProgram(const std::string& dataDir) {
  // A picked path is registered before the existence check below, and that check also catches a
  // cancelled dialog.
  std::string program = FindByzz(dataDir);
  if (program.empty()) {
    CFileDialog dialog(support::Ansi("Programmdatei von 'byzz' suchen..."), "Programmdateien (*.exe)|*.exe||",
                       "byzz.exe");
    if (dialog.DoModal() == compat::IDOK) {
      program = dialog.GetPathName();
      compat::RegSetString(compat::HKEY_CLASSES_ROOT, kByzzOpenKey, "command", program);
    }
  }
  if (program.empty() || !FileExists(program)) {
    HaltE(kMsgStdCaption, "Kann byzz-Programm nicht finden!");
    return {};
  }
  return program;
}

// Writes every key into section "Mox" of one transfer file.
class TransferFile {
 public:
  explicit TransferFile(std::string path) : m_path(std::move(path)) {}
  // CR, LF and NUL in a value become blanks: a record field stays one value.
  bool Write(const char* key, const std::string& value) {
    return compat::WritePrivateProfileString("Mox", key, imaging::TransferValue(value).c_str(), m_path.c_str());
  }
  // An all-null write, as in the Windows profile API, flushes the cached file to disk.
  void Flush() { compat::WritePrivateProfileString(nullptr, nullptr, nullptr, m_path.c_str()); }

 private:
  std::string m_path;
};

// An empty text also counts as blank.
bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool WriteTransfer(const std::string& dataDir, const CZPatAdr& pat) {
  std::string folder = dataDir;
  frame::AppendBackslash(folder);
  TransferFile file(folder + "DMTTRANS.INI");
  // The number is written as the decimal form of its support::Atoi value, not as the stored text.
  const std::string number = std::to_string(support::Atoi(pat.m_PatNr.c_str()));
  if (!file.Write("PNAME", pat.m_Name) || !file.Write("PGEBDAT", Db2Date(pat.m_GebDatum)) ||
      !file.Write("PNR", number))
    return false;
  std::string fields = "PNAME;PGEBDAT;PNR";
  // Pointers into the record avoid copying the four optional texts.
  const std::pair<const char*, const std::string*> optional[] = {
      {"PVORNAME", &pat.m_Vorname}, {"PTITEL", &pat.m_Titel}, {"PZUSATZ", &pat.m_NamensZusatz}, {"PINFO", &pat.m_Info}};
  for (const auto& [key, value] : optional) {
    // A blank or unwritten optional field is left out of FIELDS, so FIELDS names only keys that
    // are in the file, e.g. "PNAME;PGEBDAT;PNR;PVORNAME".
    if (IsBlank(*value) || !file.Write(key, *value)) continue;
    fields += std::string(";") + key;
  }
  file.Write("FIELDS", fields);
  // NEWDATA is set only after all the data is written; the results of these last writes are not
  // checked.
  file.Write("NEWDATA", "1");
  file.Flush();
  return true;
}

}  // namespace

// The steps run in order, and any failure returns false before the next step: data folder,
// program, patient, lock, audit record, transfer file, start. The audit is recorded before the
// file is written, so a failed audit leaves the file untouched.
extern "C" bool Pat2byzz(const char* patientNumber) try {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  const std::string dataDir = ByzzDataDir();
  if (dataDir.empty()) return false;
  const std::string program = FindProgram(dataDir);
  if (program.empty()) return false;
  // Unlike the other hand-offs here, the patient is read through dbDatabase rather than
  // dbDatabaseRO.
  CZPatAdr pat(dbDatabase);
  if (!ReadPatient(dbDatabase, patientNumber ? patientNumber : "", pat)) return false;
  CResourceMutex guard("byzz");
  if (!guard.Open(nullptr, ResourceInUseText("byzz"))) return false;
  if (!host::audit::RecordHandOff({"byzz", "Pat2byzz", pat.m_PatNr, host::audit::kIdentity})) return false;
  if (!WriteTransfer(dataDir, pat)) return false;
  return StartAlone(program);
} MOX_EXPORT_CATCH("imaging", false)
