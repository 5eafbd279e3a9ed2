/*
 * Runs one session against a protocol object of the older terminal library and turns its result
 * codes into German message text. RunMklSession picks the protocol's table row and creates the
 * object through Session, which resolves "<Class>_<Member>" exports and destroys the object when
 * it goes out of scope. It then resolves Login and the log-off, logs in with the workstation
 * settings, runs the requested operation through RunOperation, and logs off after any successful
 * login. A missing export becomes the row's step number in the load-error text. Every other result
 * goes through ResultOf and MklResultText, which ask the library's error functions for the
 * wording.
 */
#include "payment/MklProtocol.h"

#include <vector>

#include "host/KtFiles.h"
#include "host/Trace.h"
#include "payment/MklEntries.h"
#include "support/CodePage.h"

namespace payment {
namespace {

// One row per protocol kind. The step numbers go into "Fehler N beim Laden", so the message shows
// which export was missing; TCASH uses 10 for both login and log-off.
struct ProtocolRow {
  const char* className;
  const char* logoffName;
  int stepCreate, stepLogin, stepOperation, stepLogoff;  // "Fehler N beim Laden"
};

// Indexed by the enum's value, so the rows must stay in the order Thales, ZVT, TCash of
// MklProtocolKind; for example ZVT (1) gives CZVT with steps 5 to 8.
const ProtocolRow& Row(MklProtocolKind kind) {
  static const ProtocolRow rows[] = {
      {"TThales", "Logoff", 1, 2, 3, 4},
      {"CZVT", "Logoff", 5, 6, 7, 8},
      {"TCASH", "Logout", 9, 10, 11, 10},
  };
  return rows[static_cast<int>(kind)];
}

std::string LoadError(int step) { return Format("Fehler %d beim Laden der 'mkl.dll'", step); }

// Used only for the trace line of a failed log-off; the empty return covers values outside the
// enum.
const char* OperationName(MklOperation operation) {
  switch (operation) {
    case MklOperation::Pay: return "Pay";
    case MklOperation::Storno: return "Storno";
    case MklOperation::Kassenschnitt: return "Kassenschnitt";
  }
  return "";
}

// The protocol object's exports, resolved step by step.
class Session {
 public:
  // The row is held by reference, which is sound because Row returns entries of a static array
  // that outlive every session.
  Session(const compat::CLoadedLibrary* library, const ProtocolRow& row) : m_library(library), m_row(row) {}
  // Destroy is called only when both exports resolved and Create returned an object, so a failed
  // creation never calls back into the library.
  ~Session() {
    if (m_object && m_destroy) m_destroy(m_object);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Builds the export name from class and member, for example "CZVT_Login". A null or unloaded
  // library gives null, so each caller can report its own load step.
  template <typename Fn>
  Fn* Proc(const char* member) const {
    if (!m_library || !m_library->IsLoaded()) return nullptr;
    return m_library->Proc<Fn>(std::string(m_row.className) + "_" + member);
  }
  // Destroy is resolved before Create is called, so an object only comes into being when it can
  // also be destroyed; with either export missing, no object exists and the session reports
  // stepCreate.
  bool Create() {
    auto* create = Proc<MKL_CREATE>("Create");
    m_destroy = Proc<MKL_DESTROY>("Destroy");
    if (create && m_destroy) m_object = create();
    return m_object != nullptr;
  }
  void* Object() const { return m_object; }

 private:
  const compat::CLoadedLibrary* m_library;
  const ProtocolRow& m_row;
  MKL_DESTROY* m_destroy = nullptr;
  void* m_object = nullptr;
};

// `resolved` tells the caller whether the operation's export existed, because a returned 0 alone
// cannot tell a missing export from a system error.
int RunOperation(const Session& session, const MklRequest& request, long& beleg, int& systemError, bool& resolved) {
  switch (request.operation) {
    case MklOperation::Pay:
      if (auto* pay = session.Proc<MKL_PAY>("Pay")) {
        resolved = true;
        // The receipt number is written straight into the caller's `beleg`, which is the outcome's
        // field.
        return pay(session.Object(), request.betrag, request.zusatz, &beleg, &systemError);
      }
      break;
    case MklOperation::Storno:
      if (auto* storno = session.Proc<MKL_STORNO>("Storno")) {
        resolved = true;
        return storno(session.Object(), request.betrag, request.beleg, &systemError);
      }
      break;
    case MklOperation::Kassenschnitt:
      if (auto* closing = session.Proc<MKL_KASSENSCHNITT>("Kassenschnitt")) {
        resolved = true;
        return closing(session.Object(), &systemError);
      }
      break;
  }
  // Reached only when the operation's export was not found.
  resolved = false;
  return 0;
}

std::string ResultOf(const Session& session, MklProtocolKind kind, int result, int systemError,
                     const MklErrorFunctions& errors) {
  int terminal = 0, library = 0;
  // Only TCASH terminal errors (neither 0 nor 1) have a split record; otherwise both parts stay 0
  // and MklResultText reports the terminal part 0.
  if (kind == MklProtocolKind::TCash && result != 0 && result != 1) {
    if (auto* record = session.Proc<MKL_TCASHERRORRECORD>("GetErrorRecord")) record(session.Object(), &terminal, &library);
  }
  return MklResultText(kind, result, systemError, errors, terminal, library);
}

}  // namespace

// For example 4, or an unset 0, selects TCASH.
MklProtocolKind ProtocolForSetting(int protocol) {
  if (protocol == 3) return MklProtocolKind::Thales;
  if (protocol == 5 || protocol == 6) return MklProtocolKind::ZVT;
  return MklProtocolKind::TCash;
}

// Asks once with 256 bytes. If the library answers that it needs more, up to 64 KiB, it asks again
// with exactly that size; for example an answer of 300 gives a second call with a 300-byte buffer.
std::string MklLibraryText(MKL_GETERROR* function, int code) {
  if (!function) return {};
  std::vector<char> buffer(256, '\0');
  int needed = function(code, buffer.data(), static_cast<int>(buffer.size()));
  if (needed > static_cast<int>(buffer.size()) && needed <= 65536) {
    buffer.assign(static_cast<size_t>(needed), '\0');
    needed = function(code, buffer.data(), static_cast<int>(buffer.size()));
  }
  // A non-positive answer, or one still larger than the buffer (above the cap), gives no text. The
  // last byte is forced to NUL so the text ends inside the buffer.
  if (needed <= 0 || needed > static_cast<int>(buffer.size())) return {};
  buffer.back() = '\0';
  return buffer.data();
}

std::string MklResultText(MklProtocolKind kind, int result, int systemError, const MklErrorFunctions& errors,
                          int tcashTerminal, int tcashLibrary) {
  // Success yields the empty message that MklOutcome treats as success.
  if (result == 1) return {};
  if (result == 0) {
    // Two system errors are reported as cancellations; every other one shows its number plus the
    // system's own text.
    if (systemError == 1235) return support::Ansi("Der Buchungsvorgang wurde durch den Anwender abgebrochen.");
    if (systemError == 183)
      return support::Ansi(
          "Die Zahlung konnte nicht erfolgreich durchgeführt werden, da der Zahlungsvorgang am Gerät abgebrochen wurde.");
    return Format("Windows-Fehler Nr. %d", systemError) + ":\n" +
           GetLastErrorString(static_cast<std::uint32_t>(systemError));
  }
  switch (kind) {
    case MklProtocolKind::Thales:
      // Thales and ZVT codes print in hexadecimal, TCASH codes in decimal.
      return Format("Thales-Fehler Nr. %x", result) + ":\n" + MklLibraryText(errors.thales, result);
    case MklProtocolKind::ZVT:
      return Format("ZVT-Fehler Nr. %x", result) + ":\n" + MklLibraryText(errors.zvt, result);
    case MklProtocolKind::TCash:
      // The library part wins when it is set; for example terminal 5 with library 12 gives
      // "DLL-Fehler Nr. 12" and the DLL error function's text.
      if (tcashLibrary != 0)
        return Format("DLL-Fehler Nr. %d", tcashLibrary) + ":\n" + MklLibraryText(errors.tcashDll, tcashLibrary);
      return Format("Terminal-Fehler Nr. %d", tcashTerminal) + ":\n" + MklLibraryText(errors.tcash, tcashTerminal);
  }
  // Reached only for a kind outside the three enum values.
  return {};
}

MklOutcome RunMklSession(const compat::CLoadedLibrary* library, MklProtocolKind kind,
                         const CMoxMKL::Settings& s, const MklErrorFunctions& errors, const MklRequest& request) {
  const ProtocolRow& row = Row(kind);
  Session session(library, row);
  MklOutcome out;
  auto* login = session.Proc<MKL_LOGIN>("Login");
  auto* logoff = session.Proc<MKL_LOGOFF>(row.logoffName);
  // Checked in the order create, login, log-off, and the first missing export decides the step;
  // for example a missing CZVT_Login gives "Fehler 6". The operation's export is only looked up
  // after the login.
  const int missingStep = !session.Create() ? row.stepCreate : !login ? row.stepLogin : !logoff ? row.stepLogoff : 0;
  // The status stays 0 here. The Session destructor still destroys an object that was created.
  if (missingStep != 0) {
    out.message = LoadError(missingStep);
    return out;
  }
  int systemError = 0;
  out.status = login(session.Object(), s.kennwort.c_str(), s.flagMB ? 1 : 0, s.timeout3, s.timeout4, s.value2b,
                     s.value2s, s.text3a.c_str(), s.value3p, &systemError);
  // A failed login skips both the operation and the log-off.
  if (out.status != 1) {
    out.message = ResultOf(session, kind, out.status, systemError, errors);
    return out;
  }
  bool resolved = false;
  out.status = RunOperation(session, request, out.beleg, systemError, resolved);
  // A missing operation export still falls through to the log-off, because the login has
  // succeeded.
  if (!resolved) out.message = LoadError(row.stepOperation);
  else out.message = ResultOf(session, kind, out.status, systemError, errors);
  int logoffError = 0;
  // The log-off follows every successful login, whatever the operation returned; `out` keeps the
  // operation's status and message.
  const int logoffResult = logoff(session.Object(), &logoffError);
  // A failed log-off after a booking must not read as a failed payment:
  // the booking stands and is reported as done.
  if (logoffResult != 1)
    MOX_TRACE(1, "payment", "%s %s: log-off failed (%d, system error %d)", row.className,
              OperationName(request.operation), logoffResult, logoffError);
  return out;
}

}  // namespace payment
