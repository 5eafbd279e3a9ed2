// Starting the cephalometric analysis program Mox-Kranio for a patient, with
// or without taking its diagnosis lines back. The patient, the practice's
// clients and the practitioners go to the program in a parameter file
// ("MoxKR.ini" in the host's temporary folder). Texts are CP1252.
#pragma once
#include <string>
#include <vector>

// Starts Mox-Kranio for the patient. 1 when it was started (and, with
// "minimize" other than "yes" in its kranio.ini, has ended), 0 when it is not
// installed (its information page is opened), too old (before 5.1) or could
// not be started; each with its message.
int MoxStartKranioWithPat(const std::string& patientNumber);

// As MoxStartKranioWithPat, then waits for the program to end and appends the
// diagnosis lines it wrote to `diagnoses`. Before version 5.4 a notice says
// that clinical comments cannot be taken over; the run goes on.
int MoxStartKranioWithPatDiag(const std::string& patientNumber, std::vector<std::string>* diagnoses);
