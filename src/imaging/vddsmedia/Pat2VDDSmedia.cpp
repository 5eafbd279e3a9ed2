// Pat2VDDSmedia: hands a patient to a VDDS-media imaging program.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "compat/LastError.h"
#include "compat/ModuleState.h"
#include "compat/PathMap.h"
#include "compat/Profile.h"
#include "frame/FremdProg.h"
#include "host/audit/HandOff.h"
#include "host/ExportGuard.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/ResourceMutex.h"
#include "imaging/vddsmedia/TransferFile.h"
#include "imaging/vddsmedia/VddsMmi.h"
#include "imaging/vddsmedia/diaWarten.h"
#include "moxfremd/VddsMedia.h"
#include "support/CodePage.h"
#include "support/Atoi.h"

namespace {

// Each value passes TransferValue first, so a CR, LF or NUL in a record field cannot break the
// lines of the PATIENT section.
bool WriteKey(const std::string& key, const std::string& value, const std::string& file) {
  return compat::WritePrivateProfileString("PATIENT", key.c_str(), imaging::TransferValue(value).c_str(),
                                           file.c_str());
}

bool EqualsNoCase(const std::string& a, const char* b) { return compat::NamesEqualNoCase(a, b); }

// The Windows path is its own short form here; the limits of the fixed
// buffers stay (260 for the path, 520 for the command line), but a path or
// command that does not fit is refused rather than cut.
bool BuildCommandLine(const imaging::PatDatImport& import, const std::string& transferFile, std::string& commandLine) {
  if (transferFile.size() >= 260) return false;
  commandLine = "\"" + import.executable + "\"";
  // Arguments are appended only when they hold a non-blank. They are appended without a separating
  // blank, so they must carry their own: "x.exe", " /a" and "t.zvd" give "\"x.exe\" /a t.zvd".
  if (import.arguments.find_first_not_of(' ') != std::string::npos) commandLine += import.arguments;
  commandLine += " " + transferFile;
  return commandLine.size() < 520;
}

// Hands one patient to the imaging program named by the key. It writes the transfer file, starts
// the program and waits for its answer where needed. It succeeds only when the answer's ERRORLEVEL
// is 0.
bool Run(const char* patientNumber, const std::string& key) {
  imaging::PatDatImport import = imaging::GetPatDatImport(key);
  if (import.executable.empty()) {
    HaltE(kMsgStdCaption, "Kann " + key + "-Programm nicht finden!");
    return false;
  }
  CTmpFile transfer("zvd");
  if (!transfer.IsValid()) {
    HaltE(kMsgStdCaption, support::Ansi("Kann Übergabedatei nicht erzeugen!"));
    return false;
  }
  const std::string& file = transfer.GetPath();

  imaging::TransferKeys keys;
  size_t personalKeys = 0;
  if (!imaging::ReadPatientKeys(patientNumber ? patientNumber : "", key, keys, personalKeys)) return false;

  // The guard, named by the program key, stays held until Run returns. When Open refuses, nothing
  // has been written to the file yet.
  CResourceMutex guard(key);
  if (!guard.Open(nullptr, ResourceInUseText(key))) return false;
  // The hand-off is recorded before any patient data reaches the file; if recording fails, nothing
  // is written.
  if (!host::audit::RecordHandOff({"VDDS-media " + key, "Pat2VDDSmedia", patientNumber ? patientNumber : "",
                                   host::audit::kIdentity | host::audit::kAddress | host::audit::kInsurance}))
    return false;

  for (size_t i = 0; i < keys.size(); ++i) {
    bool written = WriteKey(keys[i].first, keys[i].second, file);
    // A failed write among the leading personal keys aborts the hand-off. Insurance, employer and
    // doctor keys that fail to write are passed over.
    if (!written && i < personalKeys) return false;
  }
  // The status keys go in after the patient keys. The answer is later judged from the ERRORLEVEL
  // the program leaves here.
  WriteKey("ERRORLEVEL", "0", file);
  WriteKey("ERRORTEXT", "", file);
  WriteKey("READY", "0", file);
  // The all-null call flushes the cached profile writes, so the file is complete on disk before
  // the program opens it.
  compat::WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str());

  std::string commandLine;
  bool started = false;
  bool cancelled = false;
  if (!BuildCommandLine(import, file, commandLine)) {
    // The error code is set here so that the message below reports the over-long path or command
    // line.
    compat::SetLastError(compat::ERROR_FILENAME_EXCED_RANGE);
  } else if (EqualsNoCase(key, "DUERR_DBSWIN")) {
    // This program is started with the flag true and without the waiting dialog. Its answer is
    // read once RunProcess returns.
    started = frame::RunProcess(commandLine, true, nullptr);
  } else {
    started = frame::RunProcess(commandLine, false, nullptr);
    if (started) {
      CdiaWarten dialog(nullptr, false);
      dialog.m_file = file;
      dialog.m_section = "PATIENT";
      // The dialog watches the file's PATIENT section. Any close other than IDOK counts as
      // cancelled.
      cancelled = dialog.DoModal() != compat::IDOK;
    }
  }
  if (!started) {
    HaltE(kMsgStdCaption, "Fehler " + GetLastErrorString() + " beim Aufruf von " + key + "!");
    return false;
  }
  // Ended by the user: the program's answer is not awaited.
  if (cancelled) return false;

  // An answer too large (or in UTF-16) to be read is no answer, not a success.
  if (auto st = compat::profile::CheckFile(file); !st) {
    HaltE(kMsgStdCaption, "Fehler beim Lesen der Antwort von " + key + ": " + support::Utf8ToAnsi(st.error().message));
    return false;
  }
  char level[260];
  compat::GetPrivateProfileString("PATIENT", "ERRORLEVEL", "", level, sizeof level, file.c_str());
  // Only an ERRORLEVEL of 0 is success; any other value is shown to the user with its text.
  if (support::Atoi(level) == 0) return true;
  HaltE(kMsgStdCaption, "Fehler Nr. " + std::string(level) + " beim Aufruf von " + key + "!");
  return false;
}

}  // namespace

// A null program key becomes an empty one. Exceptions leaving Run go to the export catch macro,
// which is given false as the result.
extern "C" bool Pat2VDDSmedia(const char* patientNumber, const char* programKey) try {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  return Run(patientNumber, programKey ? programKey : "");
} MOX_EXPORT_CATCH("imaging", false)
