// CMoxQuilon::SynchronizeRemotePatients: the bulk export of the patients who
// take part in the booking service. The file is written entry by entry while
// the patients are read, so the export takes the same memory for ten patients
// as for a hundred thousand.
#include <cstdio>
#include <memory>
#include <vector>

#include "compat/PathMap.h"
#include "host/KtDate.h"
#include "host/KtFiles.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPat.h"
#include "host/records/ZPools.h"
#include "host/records/ZVDesc.h"
#include "moxfremd/MoxQuilon.h"
#include "platform/QuilonChannel.h"
#include "platform/QuilonRemotePatient.h"
#include "support/CodePage.h"
#include "support/JsonStream.h"

using namespace platform::quilon;

namespace {

struct ProgressBox {
  ProgressBox(bool shown, const std::string& caption) : shown(shown) {
    if (shown) MoxOpenProgressBox(caption, "Exportiere Patientendaten...");
  }
  ~ProgressBox() {
    if (shown) MoxCloseProgressBox();
  }
  bool shown;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The patient and address halves of a joined read, as the data library's
// master-data call takes them.
void Split(const CZPatAdr& joined, CZPat& pat, CZAdr& adr) {
  static_cast<SPatFields&>(pat) = joined;
  static_cast<SAdrFields&>(adr) = joined;
  adr.m_AdrNr = joined.m_AdrNr;
}

}  // namespace

SQuilonError CMoxQuilon::SynchronizeRemotePatients(const std::string& caption, const std::string& patientKey,
                                                   bool isNew, bool full, const std::string& changedSince) {
  if (m_InstitutionUID.empty()) return SQuilonError(4);
  SQuilonError result(26);
  const bool all = patientKey.empty();
  ProgressBox progress(all, caption);

  CTmpFile file("moxc");
  if (!file.IsValid()) return result;
  std::vector<char> buffer(1 << 16);  // outlives the stream that uses it
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(compat::MapPath(file.GetPath()).c_str(), "wb"));
  if (!out) return result;
  std::setvbuf(out.get(), buffer.data(), _IOFBF, buffer.size());

  const std::string today = GetKtDate();
  const QuilonSyncStatus status = isNew ? eQlSyncNew : eQlSyncChange;
  support::JsonStreamWriter json(out.get());
  long written = 0;
  {
    CZPatAdr joined(dbDatabaseRO);
    joined.SetForwardOnly(true);
    CZPat pat(dbDatabaseRO);
    CZAdr adr(dbDatabaseRO);
    CZVDesc insurance(dbDatabaseRO);
    int rc = all ? (joined.ClearAll(), joined.GetAll()) : joined.GetByPatNr(patientKey);
    const long total = all && rc == kKtOk ? joined.AnzHits() : 1;
    json.BeginArray();
    for (long done = 1; rc == kKtOk; rc = joined.Next(), ++done) {
      if (TakesPart(joined, joined.m_GebDatum, status, changedSince)) {
        Split(joined, pat, adr);
        SPatientMasterData data;
        if (ReadMasterData(pat, adr, insurance, today, data)) {
          WriteRemotePatient(json, joined.m_PatNr, status, data);
          ++written;
        }
      }
      if (all) MoxUpdateProgressBox2(done, total);
    }
    json.EndArray();
  }
  if (written == 0) return result;
  if (!json.Complete() || std::fflush(out.get()) != 0) {
    MOX_TRACE(1, kTrace, "CMoxQuilon::SynchronizeRemotePatients: cannot write %s", file.GetPath().c_str());
    return result;
  }
  out.reset();
  if (all) MoxSetProgressBoxText(support::Ansi("Übergebe Patientendaten..."));

  CZParPool pool(dbDatabase);
  const std::string lastSyncKey = kLastSyncKey + m_PraxisKey;
  std::string lastSync;
  bool haveLastSync = pool.RestoreParam(kLastSyncType, lastSyncKey, lastSync);
  CCustomParamList params = Head(true, true, false);
  if (haveLastSync && !full) params.emplace_back("lastSyncDate", lastSync);
  params.emplace_back("allPatients", all ? "true" : "false");
  // The platform client runs on this machine and opens the file by its path here.
  params.emplace_back("remotePatientFile", compat::MapPath(file.GetPath()).string());
  result = SendFlat("synchronizeRemotePatients", params, nullptr);
  if (result.IsOK() && !pool.StoreParam(kLastSyncType, lastSyncKey, today))
    MOX_TRACE(1, kTrace, "CMoxQuilon::SynchronizeRemotePatients: cannot store %s", lastSyncKey.c_str());
  return result;
}
