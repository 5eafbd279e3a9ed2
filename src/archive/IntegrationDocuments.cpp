/*
 * Helpers for integration files that the archive code shares: comparing patient numbers as
 * numbers, formatting measured values with two decimals, and building a document's id key.
 * RemoveHandledDocuments reads the file again, marks the handled documents of one patient, and
 * saves the file only when at least one document was marked.
 */
#include "archive/IntegrationDocuments.h"

#include <cstdio>

#include "support/Atoi.h"
#include "support/Number.h"

namespace archive {

bool SameArchivPatNr(const std::string& a, const std::string& b) {
  auto x = support::ParseInteger(a), y = support::ParseInteger(b);
  return x && y && *x == *y;
}

std::string Fixed2(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

SIntegrationFileEntry KeyOf(const SXMLArchivDocument& d) {
  SIntegrationFileEntry e;
  // The archive id is cast to 16 bits, which is the width SIntegrationFileEntry::archivId holds.
  e.archivId = static_cast<std::int16_t>(support::Atoi(d.archiveID));
  e.documentId = support::Atoi(d.documentID);
  e.pageNo = support::Atoi(d.pageNo);
  return e;
}

bool RemoveHandledDocuments(const std::string& path, const std::string& archivPatNr,
                            const std::vector<SIntegrationFileEntry>& handled, std::string& error) {
  CXMLArchivIntegrationFile now;
  bool marked = false;
  bool ok = now.LoadXMLIntegrationFile(path);
  if (ok) {
    for (auto& p : now.GetXMLArchivPatients()) {
      if (!SameArchivPatNr(p.patientID, archivPatNr)) continue;
      for (auto& d : p.documents)
        for (const auto& key : handled)
          if (key.Matches(d)) d.m_bDelete = marked = true;
    }
    // The save is skipped when nothing matched, so a file that holds none of the handled documents
    // is left as it is and the result is still true.
    ok = !marked || now.SaveXMLIntegrationFile(path);
  }
  if (!ok) error = now.GetLastResult();
  return ok;
}

}  // namespace archive
