// The EBZ files the installation provides in the read-only data folder
// (Telematik\): frame schemas for every DAT version and preview stylesheets.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/Result.h"

namespace ebz {

// The schema files (name, text) of the logical version: the DAT schema that
// AntragsEnde validates with, and the basis, ANT and MIT schemas it imports.
std::vector<std::pair<std::string, std::string>> FrameSchemaFiles(const std::string& dotted);
// Every stylesheet name the preview looks for.
const std::vector<std::string>& PreviewStylesheetNames();
// Writes all of them into Telematik\ of the read-only data folder.
support::Status InstallTelematikFiles();

}  // namespace ebz
