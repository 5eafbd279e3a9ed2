// The parameter file of the cephalometric program Mox-Kranio ("MoxKR.ini" in
// the host's temporary folder): the patient, the practice's active clients
// with address and bank data, the practitioners, and whether diagnoses are
// wanted; the program writes its diagnosis lines back into section "diag".
#pragma once
#include <string>
#include <vector>

namespace imaging::ceph {

// The file's Windows path.
std::string KranioParameterFile();

// Deletes an earlier file and writes every section in order. Records that
// are not found leave their keys out. False when the file cannot be written.
bool WriteKranioParameters(const std::string& file, const std::string& patientNumber, bool withDiagnoses);

// Appends "diag1", "diag2", ... of section "diag" (up to 255 characters
// each) until the first empty or missing one.
void ReadDiagnoses(const std::string& file, std::vector<std::string>& diagnoses);

}  // namespace imaging::ceph
