// The practice's archive entries (CZArchiv) as the archive code writes them:
// running numbers that never repeat for a patient, and both reference forms.
#pragma once
#include <string>

#include "host/records/ZArchiv.h"
#include "moxfremd/XMLArchivIntegrationFile.h"

namespace archive {

// The patient's highest running number (0 when none).
long HighestLfdNr(const std::string& patNr, CKtDatabase& db = dbDatabase);
// Writes `entry` (PatNr set, LfdNr ignored) with the next running number
// ("%4d"); when another writer took that number meanwhile, the next one.
// The record status (kKtOk on success).
int WriteWithNextLfdNr(CZArchiv& entry);
// A document of an integration file as a new archive entry of the patient
// (on the entry's database): archive id "%5d", the reference as
// "%010d%010d" of disk id (documentID) and file id (pageNo) and in the
// "/"-form, the type, the label (else the category) as description, the
// creation date (else today), comment and folder; the next running number.
int WriteImportedDocument(const std::string& patNr, const SXMLArchivDocument& document, CZArchiv& entry);
// "%d/%ld/%ld" and "%10ld%ld".
std::string Referenz(int archivId, long diskId, long fileId);
std::string Referenz20(long diskId, long fileId);
// The running number in its stored form ("%4d"), for a key given as a number.
std::string LfdNrKey(const std::string& key);

}  // namespace archive
