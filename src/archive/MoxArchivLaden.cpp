// CMoxArchiv: fetching a document into files.
#include <filesystem>

#include "compat/PathMap.h"
#include "host/MsgBox.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "moxfremd/MoxArchiv.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

using compat::Variant;

namespace {

constexpr const char* kCaption = "Mox-Archiv";
constexpr int kFormatTiff = 29;
constexpr int kFormatBitmap = 5;

// Builds the id prefix shared by the page-count and export calls: the archive id narrowed to 16
// bits, disk and file ids to 32 bits.
std::vector<Variant> Ids(int archivId, long diskId, long fileId) {
  return {Variant::I2(static_cast<std::int16_t>(archivId)), Variant::I4(static_cast<std::int32_t>(diskId)),
          Variant::I4(static_cast<std::int32_t>(fileId))};
}

// Maps the path first and uses the error_code overload, so a path that cannot be checked counts as
// missing instead of throwing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(compat::MapPath(path), ec);
}

}  // namespace

// Selects the archive, resolves the ids of an entry without reference, reads the page count,
// exports, and then checks that each expected file exists; files is cleared on entry and filled
// only once the export succeeded.
bool CMoxArchiv::DoLoadDocument(int archivId, long diskId, long fileId, const std::string& archivPatNr,
                                const std::string& outBase, bool asTiff, std::vector<std::string>& files) {
  files.clear();
  if (!Connected() || !m_disp.CallBool(8, {Variant::I2(static_cast<std::int16_t>(archivId))})) {
    HaltE(kCaption, support::Ansi("Fehler bei der Archiv-Anmeldung (es wird mindestens Archivversion 4.8 benötigt)!"));
    return false;
  }
  if (diskId < 0) {  // an entry without reference: the archive finds it by patient
    // The number goes into the archive's query text: an apostrophe in it is
    // doubled, so it cannot end the quoted value.
    std::string quoted;
    for (char c : archivPatNr) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // E.g. archive 2 and patient O'Neil give "AG1_MasterData.ArchiveId =2 AND
    // AG1_MasterData.PatientenId = 'O''Neil'".
    std::string condition = "AG1_MasterData.ArchiveId =" + std::to_string(archivId) +
                            " AND AG1_MasterData.PatientenId = '" + quoted + "'";
    std::string file = GetXMLIntegrationFile(true);
    std::vector<Variant> sel{Variant::Bstr(file), Variant::I2(0).Out()};
    CXMLArchivIntegrationFile xml;
    // Any failed call, a file that does not load, or one without a patient or document gives the
    // same error; only the first document of the first patient is used.
    if (!m_disp.CallBool(44, {Variant::Bstr(condition)}) || !m_disp.CallBool(18, sel) || !xml.LoadXMLIntegrationFile(file) ||
        xml.GetXMLArchivPatients().empty() || xml.GetXMLArchivPatients().front().documents.empty()) {
      HaltE(kCaption, "Fehler beim Bestimmen der Archivdaten!");
      return false;
    }
    const auto& d = xml.GetXMLArchivPatients().front().documents.front();
    diskId = support::Atoi(d.documentID);  // as the reference of a taken-over document reads
    fileId = support::Atoi(d.pageNo);
  }
  // Picks the newer member numbers 88 and 87 over 64 and 25; each newer call takes an extra empty
  // string last.
  bool next = UseNewMethods();
  std::vector<Variant> prop = Ids(archivId, diskId, fileId);
  prop.push_back(Variant::Bstr("Pages"));
  prop.push_back(Variant::Bstr("").Out());
  if (next) prop.push_back(Variant::Bstr(""));
  // prop[4] is the out-string after the three ids and "Pages"; a failed call or a count below 1
  // gives one page.
  int pages = m_disp.CallBool(next ? 88 : 64, prop) ? std::max(1, support::Atoi(prop[4].strVal)) : 1;
  // One file name is built per page the archive names: its number is bounded
  // before anything is built or exported.
  if (!asTiff && pages > kMaxExportPages) {
    HaltE(kCaption, "Fehler beim Laden des Archivdokuments!");
    return false;
  }
  // A TIFF is one file with ".tif" added; bitmaps are exported under the base name and expected as
  // one file per page, e.g. base "x" with 3 pages gives x00.bmp, x01.bmp and x02.bmp.
  std::string target = asTiff ? outBase + ".tif" : outBase;
  std::vector<Variant> exp = Ids(archivId, diskId, fileId);
  exp.push_back(Variant::Bstr(target));
  exp.push_back(Variant::I2(asTiff ? kFormatTiff : kFormatBitmap));
  if (next) exp.push_back(Variant::Bstr(""));
  if (!m_disp.CallBool(next ? 87 : 25, exp)) {
    HaltE(kCaption, "Fehler beim Laden des Archivdokuments!");
    return false;
  }
  if (asTiff) files.push_back(target);
  for (int page = 0; !asTiff && page < pages; ++page) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02d.bmp", page);
    files.push_back(outBase + suffix);
  }
  // Every expected file must exist; the first missing one fails the load.
  for (const auto& f : files)
    if (!Exists(f)) {
      HaltE(kCaption, "Fehler beim Laden des Archivdokuments!");
      return false;
    }
  return true;
}
