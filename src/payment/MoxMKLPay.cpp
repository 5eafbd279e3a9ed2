// CMoxMKL: paying, cancelling and the end-of-day closing, through either
// interface, under the resource lock "MKL".
#include <vector>

#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/ResourceMutex.h"
#include "host/Trace.h"
#include "moxfremd/MoxMKL.h"
#include "payment/MklEntries.h"
#include "payment/MklProtocol.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace {

constexpr const char* kWatchTerminal = "Beachten Sie bitte die Anzeige am Zahlungs-Terminal...";

// Maps an operation to the command name of the newer interface; any other value gives an empty
// name.
const char* CommandOf(payment::MklOperation operation) {
  switch (operation) {
    case payment::MklOperation::Pay: return "IPO";
    case payment::MklOperation::Storno: return "IST";
    case payment::MklOperation::Kassenschnitt: return "IKS";
  }
  return "";
}

// Receipt 7 becomes "0007"; receipt 123456 keeps all six digits.
std::string ReceiptText(long receipt) { return payment::Format("%.4ld", receipt)  /* "%04.4d": four digits at least */; }

// The non-modal note for as long as the terminal works.
struct WatchTerminalNote {
  // Showing the note in the constructor and ending it in the destructor removes it on every return
  // path.
  WatchTerminalNote() { KeinHalt(kMsgStdCaption, kWatchTerminal); }
  ~WatchTerminalNote() { EndeKeinHalt(); }
  // Copying is forbidden so that each note ends exactly once.
  WatchTerminalNote(const WatchTerminalNote&) = delete;
  WatchTerminalNote& operator=(const WatchTerminalNote&) = delete;
};

}  // namespace

// Hands one command to the newer library's exec and collects the receipt and message. An empty
// return means success.
std::string CMoxMKL::RunNew(int operation, long betrag, long beleg, long zusatz, std::string* belegNr, int* status) {
  WatchTerminalNote note;
  std::vector<char> message(1025, '\0');
  long receipt = 0;
  const int result = m_entries->exec(CommandOf(static_cast<payment::MklOperation>(operation)), betrag, beleg, zusatz,
                                     &receipt, message.data(), static_cast<int>(message.size()));
  // Forces a terminator in case the library filled the whole buffer.
  message.back() = '\0';
  // The message is kept only on failure, so Run traces an empty result as "ok".
  m_message = result == 1 ? std::string() : std::string(message.data());
  // The receipt is reported only for result 1.
  if (result == 1 && belegNr) *belegNr = ReceiptText(receipt);
  if (status) *status = result;
  // release is called after every exec, successful or not.
  m_entries->release();
  return m_message;
}

// Hands the operation to RunMklSession with the older library's handle, the protocol chosen from
// the settings, and the error-text functions of the older library.
std::string CMoxMKL::RunOld(int operation, long betrag, long beleg, long zusatz, std::string* belegNr, int* status) {
  WatchTerminalNote note;
  const payment::MklErrorFunctions errors{m_entries->getThalesError, m_entries->getZVTError, m_entries->getTCashError,
                                          m_entries->getTCashDllError};
  payment::MklRequest request{static_cast<payment::MklOperation>(operation), betrag, beleg, zusatz};
  auto outcome = payment::RunMklSession(m_hMKL.get(), payment::ProtocolForSetting(m_settings.protocol), m_settings,
                                        errors, request);
  if (outcome.status == 1 && belegNr) *belegNr = ReceiptText(outcome.beleg);
  if (status) *status = outcome.status;
  return outcome.message;
}

std::string CMoxMKL::Run(compat::HWND owner, int operation, long betrag, long beleg, long zusatz, std::string* belegNr,
                         int* status) {
  // Indexed by operation, so the operation values must be 0, 1 and 2 in this order.
  static const char* const kMethods[] = {"CMoxMKL::Pay", "CMoxMKL::Storno", "CMoxMKL::Kassenschnitt"};
  // Only the amount goes into the trace.
  CKtTraceScope trace("payment", __FILE__, __LINE__, kMethods[operation], itoc(betrag));
  std::string message = RunLocked(owner, operation, betrag, beleg, zusatz, belegNr, status);
  trace.SetResult(message.empty() ? "ok" : message);
  return message;
}

std::string CMoxMKL::RunLocked(compat::HWND owner, int operation, long betrag, long beleg, long zusatz,
                               std::string* belegNr, int* status) {
  CResourceMutex lock("MKL");
  // Another instance drives the terminal: the box says so, and the caller
  // gets the same text back, so that nothing is taken for paid.
  if (!lock.Open(owner, payment::TerminalInUseText())) return payment::TerminalInUseText();
  OpenMKLDLL(true);
  // Returns before any terminal call; Pay's status then stays at 0.
  if (!HasTerminal()) return "Kein geeignetes Zahlungs-Terminal eingerichtet";
  return m_bOldInterface ? RunOld(operation, betrag, beleg, zusatz, belegNr, status)
                         : RunNew(operation, betrag, beleg, zusatz, belegNr, status);
}

std::string CMoxMKL::Pay(compat::HWND owner, long betrag, long zusatz, std::string& belegNr, int& status) {
  // Outputs are cleared first, so every failure path leaves an empty receipt and status 0.
  belegNr.clear();
  status = 0;
  return Run(owner, static_cast<int>(payment::MklOperation::Pay), betrag, 0, zusatz, &belegNr, &status);
}

std::string CMoxMKL::Storno(compat::HWND owner, long betrag, const std::string& belegNr) {
  // The receipt number is trimmed and parsed within 0 to 99999999: " 0042" gives 42. Anything else
  // returns a message without touching the terminal.
  const auto beleg = support::ParseInteger(Trim(belegNr), 0, 99999999);
  if (!beleg) return support::Ansi("Ungültige Belegnummer '") + belegNr + "'";
  // A cancellation reports no receipt and no status.
  return Run(owner, static_cast<int>(payment::MklOperation::Storno), betrag, static_cast<long>(*beleg), 0, nullptr,
             nullptr);
}

std::string CMoxMKL::Kassenschnitt(compat::HWND owner) {
  // The closing sends zero amounts and no receipt.
  return Run(owner, static_cast<int>(payment::MklOperation::Kassenschnitt), 0, 0, 0, nullptr, nullptr);
}
