/*
 * Builds an audit journal entry from a HandOff and appends it on the practice database's
 * read-write connection. The entry is stamped with the host's current time, this workstation's
 * name, the process's user converted to CP1252 and the outcome "sent". RecordHandOff reduces that
 * to true or false and stops with a message box on failure.
 */
#include "host/audit/HandOff.h"

#include "compat/posix/SystemInfo.h"
#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/Trace.h"
#include "host/Workstation.h"
#include "host/records/KtDatabase.h"
#include "support/Clock.h"
#include "support/CodePage.h"

namespace host::audit {

support::Result<Entry> JournalHandOff(const HandOff& handOff) {
  // Opening the practice database first, when the host has not, is what makes the read-write
  // handle below available.
  if (auto st = host::EnsurePracticeDatabase(); !st)
    return support::MakeError(st.error().code, "the audit journal cannot be written: " + st.error().message);
  store::Connection* c = dbDatabase.Connection();
  if (!c) return support::MakeError(support::Errc::Io, "the audit journal cannot be written: the practice database is not open");
  Entry e;
  e.at = support::Now().Text();
  e.workstation = GetWorkstation();
  e.user = support::Utf8ToAnsi(compat::posix::UserName());
  e.patient = Trim(handOff.patient);
  e.patients = handOff.patients;
  e.receiver = handOff.receiver;
  e.operation = handOff.operation;
  e.kinds = KindsText(handOff.kinds);
  e.outcome = kOutcomeSent;
  // Append sets seq, prevHash and hash on the moved entry; on failure nothing is stored and its
  // error is returned as is.
  return Append(*c, std::move(e));
}

bool RecordHandOff(const HandOff& handOff) {
  auto written = JournalHandOff(handOff);
  if (written) return true;
  MOX_TRACE(1, "audit", "hand-off to %s stopped: %s", handOff.receiver.c_str(), written.error().message.c_str());
  HaltE(kMsgStdCaption, support::Ansi("Die Übergabe an ") + handOff.receiver +
                            support::Ansi(" wurde nicht ausgeführt: das Protokoll der Weitergaben kann nicht geschrieben werden (") +
                            support::Utf8ToAnsi(written.error().message) + ").");
  return false;
}

}  // namespace host::audit
