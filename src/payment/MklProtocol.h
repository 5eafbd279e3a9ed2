// One session with a protocol object of the older terminal library ("MKL.DLL"):
// create, log in with the workstation settings, run one operation, log off,
// and the result turned into the protocol's German message. Thales, ZVT and
// TCASH differ only in their export names, the numbers of the load errors
// and how an error code becomes text, so one table row describes each.
#pragma once
#include <string>

#include "compat/Library.h"
#include "moxfremd/MoxMKL.h"
#include "payment/MklApi.h"

namespace payment {

enum class MklOperation { Pay, Storno, Kassenschnitt };
enum class MklProtocolKind { Thales, ZVT, TCash };

// The protocol a workstation's protocol setting selects: 3 Thales, 5 or 6
// ZVT, anything else TCASH.
MklProtocolKind ProtocolForSetting(int protocol);

struct MklRequest {
  MklOperation operation = MklOperation::Pay;
  long betrag = 0;
  long beleg = 0;   // Storno: the receipt to cancel
  long zusatz = 0;  // Pay: passed through
};

struct MklOutcome {
  std::string message;  // "" on success
  int status = 0;       // the operation's result (1 success)
  long beleg = 0;       // Pay: the receipt number
};

// The error functions of the older library, for the texts.
struct MklErrorFunctions {
  MKL_GETERROR* thales = nullptr;
  MKL_GETERROR* zvt = nullptr;
  MKL_GETERROR* tcash = nullptr;
  MKL_GETERROR* tcashDll = nullptr;
};

// Runs the session. `library` may be unloaded: the message then names the
// step that failed ("Fehler N beim Laden der 'mkl.dll'").
MklOutcome RunMklSession(const compat::CLoadedLibrary* library, MklProtocolKind kind,
                         const CMoxMKL::Settings& settings, const MklErrorFunctions& errors,
                         const MklRequest& request);

// The message of a result: "" for 1; for 0 the system error's text (1235 the
// user's cancel, 183 the cancel at the device, else "Windows-Fehler Nr. %d:"
// and the system's text); else the protocol's terminal error with its text.
// `tcashRecord` gives TCASH's split error record (may be null).
std::string MklResultText(MklProtocolKind kind, int result, int systemError, const MklErrorFunctions& errors,
                          int tcashTerminal = 0, int tcashLibrary = 0);

// The library's text of a code (a 256-byte buffer, again with the size the
// library asks for); "" when there is no function.
std::string MklLibraryText(MKL_GETERROR* function, int code);

}  // namespace payment
