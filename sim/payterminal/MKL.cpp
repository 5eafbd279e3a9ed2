// Stand-in for "MKL.DLL", the older terminal interface: the card reader, the
// error texts and the protocol objects TThales, CZVT and TCASH, all on the
// simulated terminal (Terminal.h).
#include <cstring>
#include <string>

#include "Terminal.h"
#include "payment/MklApi.h"

#define MKL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One object per Create call. name is the class name from the macro and goes into the journal's
// via field, so each protocol's bookings can be told apart; loggedIn gates Pay, Storno and
// Closing.
struct Protocol {
  const char* name;
  bool loggedIn = false;
  int terminalError = 0;  // TCASH's error record
};

// Returns the size the text needs with its NUL, e.g. 4 for "abc". It copies only when size is at
// least that, so a shorter buffer is left untouched and the caller can retry with the returned
// size.
int Copy(const std::string& text, char* buffer, int size) {
  const int needed = static_cast<int>(text.size()) + 1;
  if (buffer && size >= needed) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return needed;
}

// Any result above 1 is kept as the object's terminal error. A result of 1, or of 0 with the cause
// in systemError, clears it, so the record holds the last call that reached the terminal.
int Finish(Protocol* p, const term::Answer& answer, int* systemError) {
  const int result = term::ResultCode(answer, systemError);
  p->terminalError = result > 1 ? result : 0;
  return result;
}

// A call on an object that is not logged in: ERROR_INVALID_HANDLE.
int NotLoggedIn(int* systemError) {
  if (systemError) *systemError = 6;
  return 0;
}

// Accepts any connection parameters and only marks the object logged in. A null object returns 0
// without touching systemError.
int Login(void* object, int* systemError) {
  auto* p = static_cast<Protocol*>(object);
  if (!p) return 0;
  p->loggedIn = true;
  if (systemError) *systemError = 0;
  return 1;
}

// The receipt is handed back only on result 1. A refusal, a decline or a lost answer reports
// receipt 0, even though the journal may hold an answer-lost booking.
int Pay(void* object, long amount, long* receipt, int* systemError) {
  auto* p = static_cast<Protocol*>(object);
  if (!p || !p->loggedIn) return NotLoggedIn(systemError);
  const term::Answer answer = term::Run(p->name, term::Op::Pay, amount, 0);
  const int result = Finish(p, answer, systemError);
  if (receipt) *receipt = result == 1 ? answer.receipt : 0;
  return result;
}

int Storno(void* object, long amount, long receipt, int* systemError) {
  auto* p = static_cast<Protocol*>(object);
  if (!p || !p->loggedIn) return NotLoggedIn(systemError);
  return Finish(p, term::Run(p->name, term::Op::Storno, amount, receipt), systemError);
}

int Closing(void* object, int* systemError) {
  auto* p = static_cast<Protocol*>(object);
  if (!p || !p->loggedIn) return NotLoggedIn(systemError);
  return Finish(p, term::Run(p->name, term::Op::Closing, 0, 0), systemError);
}

// Needs no prior login and never reaches the terminal, so nothing is written to the journal.
int Logoff(void* object, int* systemError) {
  auto* p = static_cast<Protocol*>(object);
  if (!p) return 0;
  p->loggedIn = false;
  if (systemError) *systemError = 0;
  return 1;
}

}  // namespace

// Reading a card books nothing. On approval the bank code, account and country come from the
// [Card] settings or the defaults shown; a buffer too small for a value is left unchanged, because
// Copy's size result is not passed on.
MKL_EXPORT int ReadCard(char* bankCode, int bankCodeSize, char* account, int accountSize, char* country,
                        int countrySize, const char*, int* systemError) {
  const term::Answer answer = term::Run("reader", term::Op::ReadCard, 0, 0);
  const int result = term::ResultCode(answer, systemError);
  if (result != 1) return result;
  Copy(term::Setting("Card", "BLZ", "37040044"), bankCode, bankCodeSize);
  Copy(term::Setting("Card", "Konto", "532013000"), account, accountSize);
  Copy(term::Setting("Card", "Land", "280"), country, countrySize);
  return 1;
}

MKL_EXPORT int SetTimeout(int) { return 1; }
// All three protocols share one text table, and each returns the size needed, as Copy does.
MKL_EXPORT int GetThalesError(int code, char* buffer, int size) { return Copy(term::CodeText(code), buffer, size); }
MKL_EXPORT int GetZVTError(int code, char* buffer, int size) { return Copy(term::CodeText(code), buffer, size); }
MKL_EXPORT int GetTCashError(int code, char* buffer, int size) { return Copy(term::CodeText(code), buffer, size); }
MKL_EXPORT int GetTCashDllError(int code, char* buffer, int size) {
  return Copy("Interner Fehler der TCASH-Bibliothek " + std::to_string(code) + ".", buffer, size);
}

// Generates the exported C interface of one protocol class, with #Class naming the object for the
// journal. The second long of Pay is ignored, and Kassenschnitt maps to the closing.
#define MKL_PROTOCOL(Class, LogoffName)                                                                         \
  MKL_EXPORT void* Class##_Create(void) { return new Protocol{#Class}; }                                      \
  MKL_EXPORT void Class##_Destroy(void* object) { delete static_cast<Protocol*>(object); }                    \
  MKL_EXPORT int Class##_Login(void* object, const char*, int, int, int, int, int, const char*, int, int* e) { \
    return Login(object, e);                                                                                  \
  }                                                                                                           \
  MKL_EXPORT int Class##_Pay(void* object, long amount, long, long* receipt, int* e) {                        \
    return Pay(object, amount, receipt, e);                                                                   \
  }                                                                                                           \
  MKL_EXPORT int Class##_Storno(void* object, long amount, long receipt, int* e) {                            \
    return Storno(object, amount, receipt, e);                                                                \
  }                                                                                                           \
  MKL_EXPORT int Class##_Kassenschnitt(void* object, int* e) { return Closing(object, e); }                   \
  MKL_EXPORT int Class##_##LogoffName(void* object, int* e) { return Logoff(object, e); }

// TCASH names its logoff Logout; the other two use Logoff.
MKL_PROTOCOL(TThales, Logoff)
MKL_PROTOCOL(CZVT, Logoff)
MKL_PROTOCOL(TCASH, Logout)

MKL_EXPORT void TCASH_GetErrorRecord(void* object, int* terminalPart, int* libraryPart) {
  // The library part is always 0. The terminal part is the last error stored by Finish, or 0 for a
  // null object.
  auto* p = static_cast<Protocol*>(object);
  if (terminalPart) *terminalPart = p ? p->terminalError : 0;
  if (libraryPart) *libraryPart = 0;
}
