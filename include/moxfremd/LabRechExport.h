// Exported function of the lab invoice subsystem. Texts are CP1252.
#pragma once
#include <string>

// The order number of a laboratory order (patient number, running plan
// number, laboratory order number): CLabRechKZBV::GetAuftragsnummer; empty
// text when it cannot be built.
std::string MoxGetAuftragsnummer(const std::string& patNr, const std::string& lfdPlan,
                                 const std::string& ape);
