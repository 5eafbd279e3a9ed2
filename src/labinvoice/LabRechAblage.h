// Filing of received invoices, with the reason of a refusal for callers that
// report it (the CLI); CLabRechKZBV::DoImportFile is the suite's entry.
#pragma once
#include <string>

namespace labinvoice {

// Files the received invoice at `path` as `fileName` under its order folder
// ("I"); see CLabRechKZBV::DoImportFile for nMwSt. False with the reason in
// `grund` (CP1252) when it was not stored.
bool ImportiereDatei(const std::string& fileName, const std::string& path, int& nMwSt,
                     std::string& grund);

}  // namespace labinvoice
