// Stand-in for "MKL32.dll", the newer terminal interface, on the simulated
// terminal (Terminal.h).
#include <cstring>
#include <string>

#include "Terminal.h"
#include "payment/MklApi.h"

#define MKL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Copies at most size-1 bytes and always terminates, so long messages are cut rather than refused.
// A null buffer or a size of 0 or less writes nothing.
void Put(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Process-wide flag, set by Mkl32_SetConfigFromExtern and required by Mkl32_Exec before it runs a
// known command.
bool g_configured = false;

}  // namespace

// Any parameter not listed answers 0, and 91 answers 1 only when the Interface setting is "old".
MKL_EXPORT int Mkl32_GetConfigParameter(int number) {
  switch (number) {
    case 0: return term::SettingInt("Terminal", "Protocol", 6);
    case 4: return term::SettingInt("Terminal", "Variant", 1);
    case 91: return term::Setting("Terminal", "Interface", "new") == "old" ? 1 : 0;
    default: return 0;
  }
}

MKL_EXPORT int Mkl32_SetConfigFromExtern(int kind, const char*, int, int, int, int, int, const char*, int,
                                         char* message, int messageSize) {
  // Any kind outside 1 to 8 also clears an earlier configuration.
  g_configured = kind >= 1 && kind <= 8;
  Put(g_configured ? "" : "Kein Terminaltyp eingestellt (Typ " + std::to_string(kind) + ").", message, messageSize);
  return g_configured ? 1 : 0;
}

// The command is checked before the configuration, so an unknown command is reported even when
// unconfigured. The result is only 1 or 0: the system error is dropped and the cause goes into
// message, which is empty on success.
MKL_EXPORT int Mkl32_Exec(const char* command, long amount, long receiptIn, long, long* receipt, char* message,
                          int messageSize) {
  term::Op op;
  if (command && std::strcmp(command, "IPO") == 0) op = term::Op::Pay;
  else if (command && std::strcmp(command, "IST") == 0) op = term::Op::Storno;
  else if (command && std::strcmp(command, "IKS") == 0) op = term::Op::Closing;
  else {
    Put(std::string("Unbekanntes Kommando ") + (command ? command : "(null)"), message, messageSize);
    return 0;
  }
  if (!g_configured) {
    Put("Terminal nicht konfiguriert.", message, messageSize);
    return 0;
  }
  const term::Answer answer = term::Run("MKL32", op, amount, receiptIn);
  int system = 0;
  const int result = term::ResultCode(answer, &system);
  if (receipt) *receipt = result == 1 ? answer.receipt : 0;
  Put(term::OutcomeText(answer), message, messageSize);
  return result == 1 ? 1 : 0;
}

MKL_EXPORT int Mkl32_Release(void) { return 1; }
MKL_EXPORT int Mkl32_ConfigDialog(void) { return 1; }
