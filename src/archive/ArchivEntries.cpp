/*
 * Writes the practice's archive entries. WriteImportedDocument turns an integration-file document
 * into a CZArchiv entry with both reference forms. WriteWithNextLfdNr then gives it a running
 * number above the patient's highest, as found by HighestLfdNr. Referenz, Referenz20 and LfdNrKey
 * format values in the forms stored in entries.
 */
#include "archive/ArchivEntries.h"

#include <cstdio>

#include "host/KtDate.h"
#include "support/Atoi.h"

namespace archive {

// Takes the largest Atoi of the running number over the entries that GetByK1 in leading mode and
// Next return for the patient.
long HighestLfdNr(const std::string& patNr, CKtDatabase& db) {
  CZArchiv all(db);
  all.ClearAll();
  all.m_PatNr = patNr;
  long highest = 0;
  for (int st = all.GetByK1(kKtLeading); st == kKtOk; st = all.Next())
    highest = std::max<long>(highest, support::Atoi(all.m_LfdNr));
  return highest;
}

// Up to 100 numbers are tried, moving on only on kKtDuplicate; any other status is returned at
// once. Example: a highest number of 7 first tries "   8".
int WriteWithNextLfdNr(CZArchiv& entry) {
  long next = HighestLfdNr(entry.m_PatNr, entry.Database()) + 1;
  for (int attempt = 0; attempt < 100; ++attempt, ++next) {
    char lfd[16];
    std::snprintf(lfd, sizeof lfd, "%4ld", next);
    entry.m_LfdNr = lfd;
    int st = entry.Write();
    if (st != kKtDuplicate) return st;
  }
  return kKtDuplicate;
}

// Example: 1, 1001, 1 gives "1/1001/1".
std::string Referenz(int archivId, long diskId, long fileId) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%ld/%ld", archivId, diskId, fileId);
  return buf;
}

// Example: disk 1001 and file 1 give "      1001" followed by "1".
std::string Referenz20(long diskId, long fileId) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10ld%ld", diskId, fileId);
  return buf;
}

int WriteImportedDocument(const std::string& patNr, const SXMLArchivDocument& d, CZArchiv& entry) {
  // documentID is the disk id and pageNo the file id.
  const long archivId = support::Atoi(d.archiveID), diskId = support::Atoi(d.documentID), fileId = support::Atoi(d.pageNo);
  entry.ClearAll();
  entry.m_PatNr = patNr;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5ld", archivId);
  entry.m_ArchivId = buf;
  std::snprintf(buf, sizeof buf, "%010ld%010ld", diskId, fileId);
  entry.m_Referenz20 = buf;
  entry.m_Referenz = Referenz(static_cast<int>(archivId), diskId, fileId);
  entry.m_TypNr = d.newDocType;
  // The description is cut to 50 characters.
  entry.m_Beschreibung = (d.label1.empty() ? d.categoryName : d.label1).substr(0, 50);
  entry.m_Datum = d.created.empty() ? GetKtDate() : d.created;
  entry.m_Text1 = d.comment;
  entry.m_Text2 = d.folder;
  return WriteWithNextLfdNr(entry);
}

// Example: "12" gives "  12", the form WriteWithNextLfdNr stores.
std::string LfdNrKey(const std::string& key) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", support::Atoi(key));
  return buf;
}

}  // namespace archive
