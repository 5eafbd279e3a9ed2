// CMoxArchiv: construction, logon, search, capture and the polls.
#include "moxfremd/MoxArchiv.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "compat/ModuleState.h"
#include "compat/Registry.h"
#include "host/ExportGuard.h"
#include "host/MsgBox.h"
#include "host/Paths.h"
#include "host/Workstation.h"
#include "host/ResourceMutex.h"
#include "host/records/KtDatabase.h"
#include "launch/LaunchHelpers.h"
#include "moxfremd/SidePrograms.h"
#include "moxfremd/VddsMedia.h"
#include "support/Atoi.h"
#include "support/CodePage.h"

using compat::Variant;

namespace {

constexpr const char* kCaption = "Mox-Archiv";

}  // namespace

CMoxArchiv::CMoxArchiv(compat::HWND owner, bool vddsMedia, bool hide, bool noLogon) : m_owner(owner) {
  // The workstation setting "ArchivPollMs" shortens the polls for tests and demos.
  m_pollInterval = std::chrono::milliseconds(GetMoxMachineNumber("ArchivPollMs", 2000, 10, 60000));
  if (vddsMedia) m_vdds = std::make_unique<CVddsMedia>(owner);
  // The logon here is always silent. With noLogon set, m_bAngemeldet keeps its default value.
  if (!noLogon) m_bAngemeldet = ArchivAnmeldung(true, hide);
}

CMoxArchiv::~CMoxArchiv() = default;

void CMoxArchiv::Fehler(int code, const std::string& where, bool silent) {
  if (silent) return;
  // The standard error box: the code, the place and what the program said.
  std::string text = "Fehler " + std::to_string(code) + "\n" + where;
  // The archive's message is stored as UTF-8 and is converted to ANSI for the message box.
  if (!m_disp.LastError().empty()) text += "\n" + support::Utf8ToAnsi(m_disp.LastError());
  HaltE(kMsgStdCaption, text);
}

bool CMoxArchiv::ArchivAnmeldung(bool silent, bool hide) {
  // When the VDDS archive is installed or a connection already exists, this returns true without
  // taking the lock.
  if ((m_vdds && m_vdds->IsArchivInstalled()) || Connected()) return true;
  auto lock = std::make_unique<CResourceMutex>("Archiv");
  // Another suite instance holding the "Archiv" mutex makes Open fail. The warning text is passed
  // only when not silent.
  if (!lock->Open(nullptr, silent ? std::string() : "Das KELTO ARVELON wird bereits von einer anderen Mox-Instanz verwendet!"))
    return false;
  if (!m_disp.DoCreateDispatchMode(-1)) {
    Fehler(-2026, "(CMoxArchiv::ArchivAnmeldung: DoCreateDispatch)", silent);
    return false;
  }
  const char* failed = nullptr;
  int code = -2027;
  // The steps run in order: hide (2) when asked, logon (3) with two empty strings, then InitArchiv
  // (8) with the external archive id. The first failure decides the text, and code -2029 is used
  // only for InitArchiv, including a missing id.
  if (hide && !m_disp.CallBool(2)) failed = "(CMoxArchiv::ArchivAnmeldung: VersteckeApplikation)";
  else if (!m_disp.CallBool(3, {Variant::Bstr(""), Variant::Bstr("")})) failed = "(CMoxArchiv::ArchivAnmeldung: Anmelden)";
  else if (auto id = host::ExternArchivId(); !id || !m_disp.CallBool(8, {Variant::I2(*id)}))
    failed = "(CMoxArchiv::ArchivAnmeldung: InitArchiv)", code = -2029;
  if (failed) {
    Fehler(code, failed, silent);
    // Releasing the dispatch leaves Connected() false after a failed step.
    m_disp.Release();
    return false;
  }
  m_disp.CallShort(27, {Variant::I2(0)});
  // On every earlier return the unique_ptr frees the mutex. It is kept only once the logon has
  // succeeded.
  m_lock = std::move(lock);  // one suite instance drives the archive while this object is logged on
  return true;
}

bool CMoxArchiv::ArchivInRegistry() {
  // Any one of the three keys counts as an installed archive.
  for (const char* key : {"Software\\Brenholt\\Arvelon", "Software\\Keltowerk Holding AG\\Arvelon", "SOFTWARE\\Kt\\PACS"}) {
    compat::HKEY h = nullptr;
    if (compat::RegOpenKeyEx(compat::HKEY_LOCAL_MACHINE, key, 0, compat::KEY_READ, &h) == compat::ERROR_SUCCESS) {
      compat::RegCloseKey(h);
      return true;
    }
  }
  return false;
}

bool CMoxArchiv::LstArchivAnmeldung(bool evenWithVddsMedia) {
  bool vddsInstalled = m_vdds && m_vdds->IsArchivInstalled();
  // With VDDS installed and evenWithVddsMedia not set, the result is just the current connection
  // state, which may be false.
  if ((vddsInstalled && !evenWithVddsMedia) || Connected()) return Connected();
  if (!ArchivInRegistry()) {
    // Only demo and school versions offer the information choice, and both of its answers end with
    // false.
    if (!dbDemoversion && !dbSchulversion) return false;
    int answer = MoxMsgBox("Achtung",
                           support::Ansi("Sie haben jetzt die Möglichkeit eine Powerpoint-Demo über das Modul\nKranio oder "
                                         "eine InfoSeite über das KELTO ARVELON zu starten.\nWorüber möchten Sie sich nun "
                                         "informieren?\n\nJa: KELTO ARVELON, Nein: Kranio"),
                           kMsgStyleYesNo);
    if (answer == kMsgIdYes) launch::ShellOpen(GetMoxHTMLPath() + "Software\\Arvelon\\Arvelon.htm");
    else if (answer == kMsgIdNo) RunPPTDemo("Kranio.ppt");
    return false;
  }
  // Unlike ArchivAnmeldung, this logon takes no mutex and calls no InitArchiv.
  if (!m_disp.DoCreateDispatchMode(-1) || !m_disp.CallBool(3, {Variant::Bstr(""), Variant::Bstr("")})) {
    HaltE(kCaption, "Anmeldung beim Archiv gescheitert.");
    m_disp.Release();
    return false;
  }
  m_disp.CallShort(27, {Variant::I2(0)});
  return true;
}

bool CMoxArchiv::Recherche() {
  // Call 57 names the window "Mox-Archiv" before the search (10). The && skips the search when
  // naming fails.
  return Connected() && m_disp.CallBool(57, {Variant::Bstr("Mox-Archiv")}) && m_disp.CallBool(10);
}

bool CMoxArchiv::Erfassen() {
  return Connected() && m_disp.CallBool(57, {Variant::Bstr("Mox-Archiv")}) && m_disp.CallBool(9);
}

bool CMoxArchiv::ErfasseDatenQuelle(DatenQuelle source) {
  static const char* const kSources[] = {"worklist", "emailimport", "faximport", "dateiimport"};
  // The range check keeps the enum value inside the four entries of kSources, which it indexes.
  if (!Connected() || source < worklist || source > dateiimport) return false;
  return m_disp.CallBool(6, {Variant::Bstr(kSources[source]), Variant::Bstr("")}) && m_disp.CallBool(9);
}

// Calls `method` until it answers true, sleeping between the calls while the
// caller's window keeps its messages going. False when a call fails.
bool CMoxArchiv::Poll(int method, short* count) {
  // There is no limit on the number of rounds. Only a true answer or a failed call (non-empty
  // LastError) ends the loop.
  for (;;) {
    std::vector<Variant> args;
    if (count) args.push_back(Variant::I2(0).Out());
    if (m_disp.CallBool(method, args)) {
      // The count is read from args[0] after the call, since CallBool writes the out-parameter
      // back into args.
      if (count) *count = args[0].AsShort().value_or(0);
      return true;
    }
    if (!m_disp.LastError().empty()) return false;
    auto until = std::chrono::steady_clock::now() + m_pollInterval;
    // The wait pumps the owner's messages for the rest of the interval, so the window keeps
    // responding, for example during the default 2000 ms.
    while (std::chrono::steady_clock::now() < until)
      compat::PumpMessages(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
  }
}

bool CMoxArchiv::WaitAuswahl(const std::string& integrationFile, short& count) {
  count = 0;
  // Call 22 opens the assignment window, and call 23 is polled until it answers with the selected
  // count.
  if (!Connected() || !m_disp.CallBool(22, {Variant::Bstr("Mox-Zuordnungsfenster")})) return false;
  if (!Poll(23, &count)) return false;
  if (count > 0) {
    std::vector<Variant> args{Variant::Bstr(integrationFile), Variant::I2(0).Out()};
    if (!m_disp.CallBool(18, args)) return false;
    // Call 18 writes the selection into integrationFile. Its out-count replaces the polled one
    // unless it is not a short.
    count = args[1].AsShort().value_or(count);
    return true;
  }
  // With nothing selected, call 2 decides the result.
  return m_disp.CallBool(2);
}

bool CMoxArchiv::WaitAufnahme() { return Connected() && Poll(24, nullptr); }

bool ArchivVersionAtLeast(const std::string& version, const std::string& minimum) {
  // Each dot-separated part becomes a number, so "5.10" gives [5,10] and compares above "5.2"
  // ([5,2]).
  auto parts = [](const std::string& text) {
    std::vector<long> out;
    // Using <= makes a trailing dot, or an empty text, produce a zero part: "5." gives [5,0].
    for (size_t pos = 0; pos <= text.size();) {
      size_t dot = text.find('.', pos);
      if (dot == std::string::npos) dot = text.size();
      out.push_back(support::Atoi(text.substr(pos, dot - pos)));
      pos = dot + 1;
    }
    return out;
  };
  auto have = parts(version), want = parts(minimum);
  // The shorter list is padded with zeros before the lexicographic comparison, so "5" becomes
  // [5,0] and is below [5,2]. An empty version is [0].
  have.resize(std::max(have.size(), want.size()));
  want.resize(have.size());
  return have >= want;
}

bool CMoxArchiv::UseNewMethods() const {
  return ArchivVersionAtLeast(compat::RegReadText(compat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kt\\PACS", "ProductVersion"), "5.2");
}

// MOX_EXPORT_CATCH turns any exception into false. The constructor already logs on, and the
// resources object keeps this library's dialogs and texts in scope while it runs.
bool ZeigeArchiv(compat::HWND owner) try {
  compat::CLibraryResources resources;  // this library's dialogs and texts
  CMoxArchiv archiv(owner);
  return archiv.IsLoggedOn() && archiv.Recherche();
} MOX_EXPORT_CATCH("archive", false)
