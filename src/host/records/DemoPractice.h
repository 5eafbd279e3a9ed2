// The demo practice that `moxfremd init --demo` loads.
#pragma once
#include <filesystem>

namespace host {

// demo-practice.json of the data folder, or the file named by
// MOX_DEMO_PRACTICE. Besides its records it may hold "labInvoices", the
// practice's filed lab invoices (loaded by the lab invoice subsystem).
std::filesystem::path DemoPracticeFile();

}  // namespace host
