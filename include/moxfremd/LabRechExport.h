// Exported function of the lab invoice subsystem. Texts are CP1252;
// std::string& stands in for the host's string class.
#pragma once
#include <string>

extern "C" {

// The order number of a laboratory order (patient number, running plan
// number, laboratory order number): CLabRechKZBV::GetAuftragsnummer. True
// with `nummer` set when it can be built; false with `nummer` empty when it
// cannot (a missing record, see the trace).
bool MoxGetAuftragsnummer(const char* patNr, const char* lfdPlan, const char* ape, std::string& nummer);
}
