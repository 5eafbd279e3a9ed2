// The patient section of a VDDS-media transfer file, filled from the
// practice records in the order the imaging programs expect.
#pragma once
#include <string>
#include <utility>
#include <vector>

class CZVDesc;

namespace imaging {

using TransferKeys = std::vector<std::pair<std::string, std::string>>;

// The keys of section "PATIENT" for the patient and program, in file order
// (PVS ... EMAIL, the insurance keys, EMPLOYER, DOCTOR; without ERRORLEVEL,
// ERRORTEXT and READY). `personalKeys` tells how many leading keys belong to
// the first, all-or-nothing block (PVS ... EMAIL). False when the patient is
// not found (or the database is closed).
bool ReadPatientKeys(const std::string& patientNumber, const std::string& programKey, TransferKeys& keys,
                     size_t& personalKeys);

// The insurance keys of section "PATIENT" (INSURANCESTATUS, INSURANCE,
// INSURANCENUMBER, POLICYNUMBER, and INSURANCEID for a card's descriptor).
void InsuranceKeys(const CZVDesc& desc, TransferKeys& keys);

// A value as it may stand in a transfer file: CR, LF and NUL become blanks,
// so no record field can start a line of its own.
std::string TransferValue(const std::string& value);

}  // namespace imaging

class CVddsMedia;

namespace imaging {

// Fills the patient block of the archive wrapper from the patient's records
// (the same values as the hand-off's transfer file; PVS and BVS untouched).
// False when the patient is not found.
bool FillPatientBlock(CVddsMedia& media, const std::string& patientNumber);
// Sets the fields of the patient block named by the keys (unknown keys,
// PVS and BVS are left alone).
void ApplyTransferKeys(CVddsMedia& media, const TransferKeys& keys);

}  // namespace imaging
