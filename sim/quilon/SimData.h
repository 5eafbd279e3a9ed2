// What the simulated platform's units share beyond the handlers: the seed
// data of a new institution and a new patient, and the patient master data
// kept as JSON (UTF-8) in the state.
#pragma once
#include <string>

#include "SimSupport.h"

namespace quilonsim {

// A new institution gets its main location, rooms, appointments of the
// demo practice's patients and two patients asking to be matched.
void SeedInstitution(Context& context, const std::string& institution);
// A newly enrolled patient has shared one finding (a file in the folder).
void SeedPatient(Context& context, const std::string& institution, const std::string& patient);

// The master-data answer pairs (the keys the practice reads back) of the
// stored JSON object of a remote patient.
CCustomParamList MasterDataPairs(const std::string& json);
// The stored JSON object of a "patient" node's children.
std::string MasterDataJson(const SComplexCustomParam& patient);

// Today plus `days` at hh:mm as "YYYYMMDDhhmmss" (local time).
std::string Stamp(int days, int hour, int minute);

}  // namespace quilonsim
