// Calls into the host's telematics module "moxegk", each resolved by name
// when it is made. A missing library shows "LoadLibrary fehlgeschlagen!"
// with its name, a missing entry "Hinweis" / "Programm in Vorbereitung!".
// Paths are Windows paths; the module gets them mapped to the machine's.
#pragma once
#include <functional>
#include <string>

namespace ebz {

// Signs `input` into the PKCS#7 container `output` with the signer's card
// (empty: the practice card). True on success.
bool ModuleSign(void* progress, const std::string& signerPid, const std::string& input, const std::string& output);

// Hands the signed copy to KIM: 1 sent, 2 cancelled, -1 failed (also a
// missing library or entry), -2 no receiving address.
int ModuleSend(void* progress, int serviceCode, const std::string& kimAddress, const std::string& patNr,
               const std::string& ik, const std::string& documentName, const std::string& signedCopy);

// One message the module took from the inbox: kind "delivered", "answer"
// or "error", the application number and the patient number the export
// returned (CP1252).
using ReceiveReport = std::function<void(const std::string& kind, const std::string& antrag, const std::string& patNr)>;
// Lets the module work its inbox; the number of messages, -1 when the
// module or its entry is missing.
int ModuleReceive(void* progress, const ReceiveReport& report);

}  // namespace ebz
