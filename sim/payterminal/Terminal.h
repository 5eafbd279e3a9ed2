// The simulated payment terminal behind both terminal-library stand-ins
// (libMKL32.so, libMKL.so). Its files lie beside the library:
//
//   mklterm.ini          what the terminal does (read at every operation)
//     [Terminal]
//     Answer=approve     approve | decline | timeout | cancel | abort | lose
//                        (lose: the payment is booked, its answer never arrives)
//     Delay=0            milliseconds the terminal takes to answer
//     HoldWhile=         a file name: the terminal waits while that file
//                        exists beside it (at most two minutes)
//     Interface=new      old: MKL32 reports itself unusable (parameter 91)
//     Protocol=6         MKL32's parameters 0 and 4
//     Variant=1
//     [Card]
//     BLZ=37040044       the card in the reader
//     Konto=532013000
//     Land=280
//
//   mklterm-journal.txt  one line per payment, cancellation and closing:
//                        "seq=N time=... via=X op=Y amount=N
//                        receipt=N result=Z [pending=N]"
//
// A booking whose answer was lost stays pending: the next payment or
// closing is refused with code 0x9A and reports it (journal result
// "refused-unconfirmed pending=N"); a cancellation of that receipt also
// settles it. Written with its own small readers, apart from the library.
#pragma once
#include <string>

namespace term {

enum class Op { Pay, Storno, Closing, ReadCard };

// What the terminal answered.
enum class Outcome { Approved, Declined, Timeout, UserCancel, DeviceAbort, Lost, Pending, UnknownReceipt };

struct Answer {
  Outcome outcome = Outcome::Approved;
  long receipt = 0;  // the booking's; for Pending the unconfirmed one's
  long pendingAmount = 0;
};

// Terminal error codes (older interface) and system errors of the outcomes.
constexpr int kCodeDeclined = 0x05;
constexpr int kCodeUnknownReceipt = 0x64;
constexpr int kCodePending = 0x9A;
constexpr int kSystemTimeout = 1460;
constexpr int kSystemUserCancel = 1235;
constexpr int kSystemDeviceAbort = 183;

// Runs one operation against the journal (under its lock) and records it.
Answer Run(const char* via, Op op, long amount, long receipt);

// A setting of mklterm.ini, or `fallback`.
std::string Setting(const char* section, const char* key, const char* fallback);
int SettingInt(const char* section, const char* key, int fallback);

// The text of a terminal error code (CP1252).
std::string CodeText(int code);
// The text of an outcome for the newer interface's message (CP1252).
std::string OutcomeText(const Answer& answer);
// 1 for success, 0 with *systemError, or a terminal error code.
int ResultCode(const Answer& answer, int* systemError);

}  // namespace term
