// What `moxfremd init --demo` sets up for the fingerprint sign-in.
#pragma once

namespace fingerprint {

// The simulated sensor's folder: a PGM file placed there is one capture.
inline constexpr const char* kSimSensorFolder = "C:\\Programme\\GrFingerSim\\Sensor";

}  // namespace fingerprint
