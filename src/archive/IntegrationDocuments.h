// What the archive code shares about the documents of an integration file:
// which patient they belong to, their key, and taking the handled ones out
// of the file as it is now.
#pragma once
#include <string>
#include <vector>

#include "moxfremd/XMLArchivIntegrationFile.h"

namespace archive {

// Patient numbers compare as numbers ("051001" is 51001); text that is no
// number matches nothing.
bool SameArchivPatNr(const std::string& a, const std::string& b);
// A measured value as the entries and the dialogs show it ("%.2f").
std::string Fixed2(float v);
// The ids that name a document in the file.
SIntegrationFileEntry KeyOf(const SXMLArchivDocument& document);
// Reads the file again and removes the patient's documents named in
// `handled`, so that documents the archive reported since the file was first
// read are kept. False (with `error`) when the file cannot be read or saved;
// a file holding none of them is left untouched.
bool RemoveHandledDocuments(const std::string& path, const std::string& archivPatNr,
                            const std::vector<SIntegrationFileEntry>& handled, std::string& error);

}  // namespace archive
