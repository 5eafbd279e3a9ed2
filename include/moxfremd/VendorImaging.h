// Handing the current patient to the vendor imaging programs SIDEXIS (a
// mailbox of records), the Kodak dental imaging program (command line) and
// byzz (an INI transfer file), and which of them are installed. The hand-offs
// start the program and read nothing back. Texts are CP1252.
#pragma once
#include <string>

extern "C" {

// Appends an "N" and an "A" record for the patient to this workstation's
// SIDEXIS mailbox and starts SIDEXIS. False without a message when SIDEXIS or
// the mailbox is not found, the patient is not found or the append fails;
// false with the guard's message when another instance holds "Sidexis".
bool Pat2Sidexis(const char* patientNumber);

// Starts the Kodak program with the patient's folder (created when missing)
// and label. False with a message when the program is not installed or
// found; false when the patient is not found or the interface is in use.
bool Pat2Kodak(const char* patientNumber);

// Writes the patient into byzz's "DMTTRANS.INI" and starts byzz. When the
// program is not found the user is asked for it (file-open dialog) and the
// choice is registered. False when the data directory, the program or the
// patient is not found, a key cannot be written or the interface is in use.
bool Pat2byzz(const char* patientNumber);
}

// Which imaging programs are installed, as letters in this order: "b" byzz,
// "k" Kodak, "v" at least one VDDS-media program, "s" SIDEXIS; empty: none.
// Shows no message. (C++ linkage: it returns a string object.)
std::string RoentgenVorhanden();
