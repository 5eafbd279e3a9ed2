// What the simulated archive writes besides its store: the folder layout
// under the workstation root, its settings, the XML and DAT integration
// files (written with its own small code), exported pages.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveStore.h"

namespace archive_sim {

// The program's folder and the Windows names the library is told.
constexpr const char* kWinFolder = "C:\\Programme\\Kelto\\Arvelon";
std::filesystem::path ProgramFolder(const std::filesystem::path& root);
// A Windows path ("X:\a\b") under the root, or a native path as it is.
std::filesystem::path Native(const std::filesystem::path& root, const std::string& path);

// The [sim] settings of arvelon.ini.
struct Settings {
  std::string version = "5.10.0";
  int selectionPolls = 1;   // answers "not yet" this many times
  int selectionCount = -1;  // -1: the number of documents found
  int capturePolls = 1;
  bool webViewer = true;
  int failMethod = 0;    // this method answers false
  int dieInMethod = 0;   // the program ends during this method
  int holdAfterMethod = 0;  // done with this method, the program holds its answer back ...
  std::string holdUntil;     // ... until this file exists (at most 60 s); it makes holdUntil + ".held" first
  int silentInMethod = 0;  // the program never answers this method
  int pages = 0;         // > 0: every document has this many pages (property "Pages", bitmap export)
};
Settings ReadSettings(const std::filesystem::path& root);

// The patient master data the integration file carries with a document.
struct PatientData {
  std::string number, familyName, firstName, dateOfBirth;
};

// Appends one patient element with the documents to the integration file
// (made when missing): the new element goes before the closing root tag, so
// everything else stays as it is. Also appends to the DAT file's list,
// except for the DICOM file (its documents carry data source 36, no type).
bool AppendToIntegrationFile(const std::filesystem::path& xmlFile, const PatientData& patient,
                             const std::vector<StoredDocument>& docs, bool dicom = false);
// The file the DICOM interface reports new images in (methods 71 and 72),
// as a Windows path and under the root.
std::string DicomFileName(int archiveId);
std::filesystem::path DicomFile(const std::filesystem::path& root, int archiveId);
// A whole integration file holding the documents (the user's selection).
bool WriteIntegrationFile(const std::filesystem::path& xmlFile, const PatientData& patient,
                          const std::vector<StoredDocument>& docs);
// Exports a document: format 29 copies the file to `target`; format 5 writes
// one bitmap per page as target + "00.bmp", "01.bmp", ...: a picture of the
// page (a document that is a bitmap itself, as it is). False for another
// format or a write failure.
bool ExportDocument(const std::filesystem::path& source, const StoredDocument& doc, const std::filesystem::path& target,
                    int format);

}  // namespace archive_sim
