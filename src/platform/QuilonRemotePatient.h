// What the bulk export and the single updates of remote patients share
// (internal): which patients take part, and one patient's remote-patient
// entry as a JSON object or as a parameter-tree node.
#pragma once
#include <string>

#include "host/quilon/PatientMasterData.h"
#include "host/quilon/QuilonParams.h"
#include "moxfremd/MoxQuilon.h"

class CZPat;
struct SPatFields;
class CZAdr;
class CZVDesc;
namespace support {
class JsonStreamWriter;
}

namespace platform::quilon {

// Type and key of the queue of undelivered updates and of the last export date.
inline constexpr int kPendingUpdateType = 309;
inline constexpr int kLastSyncType = 11;
inline constexpr const char* kLastSyncKey = "lstsncdt";

const char* SyncStatusText(QuilonSyncStatus status);
// "4" e-mail, "5"/"6" SMS, anything else none.
const char* NotificationChannel(const std::string& code);
// Whether the patient, born on `born` (its address's "YYYYMMDD"), is sent
// with that status; `changedSince` may be empty.
bool TakesPart(const SPatFields& pat, const std::string& born, QuilonSyncStatus status, const std::string& changedSince);
// The key as the platform knows it: leading blanks trimmed.
std::string AisId(const std::string& patientKey);

// One entry of the export file: only fields with a value are written.
void WriteRemotePatient(support::JsonStreamWriter& json, const std::string& patientKey, QuilonSyncStatus status,
                        const SPatientMasterData& data);
// The node "remotePatient" of an update: every field.
SComplexCustomParam RemotePatientNode(const std::string& patientKey, QuilonSyncStatus status,
                                      const SPatientMasterData& data);

// The patient's master data from its address and the insurance valid today
// (`insurance` is a scratch record the caller may reuse); false when the
// data library cannot give them.
bool ReadMasterData(const CZPat& pat, const CZAdr& adr, CZVDesc& insurance, const std::string& today,
                    SPatientMasterData& data);
// The same, reading the patient's address first.
bool ReadMasterData(const CZPat& pat, const std::string& today, SPatientMasterData& data);

}  // namespace platform::quilon
