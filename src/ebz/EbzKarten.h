// The test telematics infrastructure of a workstation root: a test CA and the
// cards the stand-in telematics module signs with (the practice card "SMCB"
// and one health-professional card per dentist, named after the dentist's
// person id). `moxfremd init` makes them; the CA certificate lies in the
// read-only data folder (Telematik\test-ca.pem), where the simulated insurer
// finds it; the CA key and the cards lie in <root>/plugins/moxegk-karten/.
// Private keys are written readable by the user only and never logged.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/Result.h"

namespace ebz {

inline constexpr const char* kPracticeCard = "SMCB";

std::filesystem::path CardFolder();
// The CA certificate (native path of Telematik\test-ca.pem).
std::filesystem::path TestCaFile();
// Makes the CA when it is missing and every card of `holders` (and the
// practice card) that is missing; existing ones are kept. A holder name
// must be letters, digits, "_" or "-".
support::Status MakeTestCards(const std::vector<std::string>& holders);

}  // namespace ebz
