#include "archive/ArchivEntries.h"

#include <cstdio>

#include "support/Atoi.h"

namespace archive {

long HighestLfdNr(const std::string& patNr) {
  CZArchiv all;
  all.ClearAll();
  all.m_PatNr = patNr;
  long highest = 0;
  for (int st = all.GetByK1(kKtLeading); st == kKtOk; st = all.Next())
    highest = std::max<long>(highest, support::Atoi(all.m_LfdNr));
  return highest;
}

int WriteWithNextLfdNr(CZArchiv& entry) {
  long next = HighestLfdNr(entry.m_PatNr) + 1;
  for (int attempt = 0; attempt < 100; ++attempt, ++next) {
    char lfd[16];
    std::snprintf(lfd, sizeof lfd, "%4ld", next);
    entry.m_LfdNr = lfd;
    int st = entry.Write();
    if (st != kKtDuplicate) return st;
  }
  return kKtDuplicate;
}

std::string Referenz(int archivId, long diskId, long fileId) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%ld/%ld", archivId, diskId, fileId);
  return buf;
}

std::string Referenz20(long diskId, long fileId) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10ld%ld", diskId, fileId);
  return buf;
}

std::string LfdNrKey(const std::string& key) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", support::Atoi(key));
  return buf;
}

}  // namespace archive
