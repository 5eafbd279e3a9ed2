// What `moxfremd init --demo` sets up for the patient call.
#pragma once

namespace patientcall {

// The scope of the demo's player list.
inline constexpr const char* kDemoScope = "Praxis";
// The settings file of the simulated player (mox-meditec --config).
inline constexpr const char* kDemoPlayerSettings = "C:\\Programme\\MeditecSim\\meditec.ini";

}  // namespace patientcall
