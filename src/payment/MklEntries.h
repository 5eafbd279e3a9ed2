// The entry points of the terminal libraries as CMoxMKL resolved them, and
// the resolution itself. Shared by the units of CMoxMKL only.
#pragma once
#include <string>

#include "compat/Library.h"
#include "moxfremd/MoxMKL.h"
#include "payment/MklApi.h"

struct CMoxMKL::Entries {
  // "MKL.DLL"
  MKL_READCARD* readCard = nullptr;
  MKL_SETTIMEOUT* setTimeout = nullptr;
  MKL_GETERROR* getThalesError = nullptr;
  MKL_GETERROR* getZVTError = nullptr;
  MKL_GETERROR* getTCashError = nullptr;
  MKL_GETERROR* getTCashDllError = nullptr;
  // "MKL32.dll"
  MKL32_EXEC* exec = nullptr;
  MKL32_RELEASE* release = nullptr;
  MKL32_CONFIGDIALOG* configDialog = nullptr;
  MKL32_SETCONFIGFROMEXTERN* setConfigFromExtern = nullptr;
  MKL32_GETCONFIGPARAMETER* getConfigParameter = nullptr;

  // Resolves the five entry points of the newer library; false when one is missing.
  bool ResolveNew(const compat::CLoadedLibrary& library);
  // Resolves the six entry points of the older library; false when one is missing.
  bool ResolveOld(const compat::CLoadedLibrary& library);
};

namespace payment {

// "Das Zahlungs-Terminal wird bereits von einer anderen Mox-Instanz verwendet!"
std::string TerminalInUseText();
// printf into a CP1252 text.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace payment
