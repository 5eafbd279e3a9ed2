/*
 * Writes treatment-record lines as CZBeh records and picks the workstation's user name. Each
 * line's running number is one past the highest already stored for its patient and day. That
 * highest number comes from a scan on the read-only database.
 */
#include "host/records/Lst2Beh.h"

#include <algorithm>
#include <cstdio>

#include "host/KtText.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "host/records/ZBehandlung.h"
#include "support/Atoi.h"

namespace {

// The highest running number of the patient's lines of that day.
int HighestLfdNr(const std::string& patNr, const std::string& datum) {
  // The cursor is positioned by GetByK1 from patient and day; the equality check ignores any
  // record of another patient or day that the walk reaches.
  CZBeh beh(dbDatabaseRO);
  beh.ClearAll();
  beh.m_PatNr = patNr;
  beh.m_Datum = datum;
  int highest = 0;
  for (int st = beh.GetByK1(kKtLeading); st == kKtOk; st = beh.Next())
    if (beh.m_PatNr == patNr && beh.m_Datum == datum) highest = std::max(highest, support::Atoi(beh.m_LfdNr));
  return highest;
}

}  // namespace

bool CLst2Beh::LstVector2Beh(const std::vector<SBehLine>& lines) {
  for (const auto& line : lines) {
    CZBeh beh(dbDatabase);
    beh.ClearAll();
    beh.m_PatNr = line.m_PatNr;
    beh.m_Datum = line.m_Datum;
    char lfd[16];
    // "%4d" right-aligns in four places: if the highest stored number is 7, the new line gets "
    // 8".
    std::snprintf(lfd, sizeof lfd, "%4d", HighestLfdNr(line.m_PatNr, line.m_Datum) + 1);
    beh.m_LfdNr = lfd;
    beh.m_Art = line.m_Art;
    beh.m_PlanNr = line.m_PlanNr;
    beh.m_LebId = line.m_LebId;
    beh.m_Benutzer = line.m_Benutzer;
    beh.m_Text = line.m_Text;
    // The trace carries the patient, the status and the record set's last error before the loop
    // stops.
    if (int st = beh.Write(line.m_Benutzer); st != kKtOk) {
      MOX_TRACE(1, "Beh", "LstVector2Beh %s: %d %s", line.m_PatNr.c_str(), st, beh.LastError().c_str());
      return false;
    }
  }
  return true;
}

std::string GetMoxUser() {
  const std::string user = Trim(GetMoxMachineParameter("Benutzer"));
  // An empty or all-blank setting falls back to the workstation's name.
  return user.empty() ? GetWorkstation() : user;
}
