// CMoxMKL: loading the terminal library, the workstation settings, the terminal
// kind and the configuration dialog. Paying is in MoxMKLPay.cpp, card reading
// in MoxMKLCard.cpp.
#include "moxfremd/MoxMKL.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "frame/WorkstationSwitch.h"
#include "host/MsgBox.h"
#include "host/ResourceMutex.h"
#include "host/Trace.h"
#include "host/records/KtDatabase.h"
#include "host/records/ZPools.h"
#include "payment/MklEntries.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace payment {

// Converted to the ANSI code page like the other message texts.
std::string TerminalInUseText() {
  return support::Ansi("Das Zahlungs-Terminal wird bereits von einer anderen Mox-Instanz verwendet!");
}

// A first vsnprintf on a copy of the list measures the length, because a va_list is used up once
// read. The second writes into a string of that size, and the extra byte lets the NUL land in the
// string's own terminator. A size of zero or less gives "".
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace payment

namespace {

// A missing name stores null, so an entry never keeps an earlier address.
template <typename Fn>
bool Resolve(const compat::CLoadedLibrary& library, const char* name, Fn*& entry) {
  entry = library.Proc<Fn>(name);
  return entry != nullptr;
}

}  // namespace

bool CMoxMKL::Entries::ResolveNew(const compat::CLoadedLibrary& library) {
  // Every one is resolved (no short cut), so a partial library leaves no stale entry.
  const bool all[] = {Resolve(library, "Mkl32_Exec", exec), Resolve(library, "Mkl32_Release", release),
                      Resolve(library, "Mkl32_ConfigDialog", configDialog),
                      Resolve(library, "Mkl32_SetConfigFromExtern", setConfigFromExtern),
                      Resolve(library, "Mkl32_GetConfigParameter", getConfigParameter)};
  for (bool ok : all)
    if (!ok) return false;
  return true;
}

// Resolves every entry like ResolveNew; entries of the newer library in the same object stay as
// they are.
bool CMoxMKL::Entries::ResolveOld(const compat::CLoadedLibrary& library) {
  const bool all[] = {Resolve(library, "ReadCard", readCard), Resolve(library, "SetTimeout", setTimeout),
                      Resolve(library, "GetThalesError", getThalesError), Resolve(library, "GetZVTError", getZVTError),
                      Resolve(library, "GetTCashError", getTCashError),
                      Resolve(library, "GetTCashDllError", getTCashDllError)};
  for (bool ok : all)
    if (!ok) return false;
  return true;
}

// m_entries always points to an object, and copies of CMoxMKL share it.
CMoxMKL::CMoxMKL() : m_entries(std::make_shared<Entries>()) {}
CMoxMKL::~CMoxMKL() = default;
CMoxMKL::CMoxMKL(const CMoxMKL&) = default;
CMoxMKL& CMoxMKL::operator=(const CMoxMKL&) = default;

// Maps a protocol and variant to the newer library's kind. Variant 5 with protocol 1 or 2 keeps
// the number; other protocols from 1 to 6 move up by 2, for example protocol 3 with variant 0
// gives 5. Anything else gives 0.
int CMoxMKL::Rc2Typ(int protocol, int variant) {
  if (variant == 5 && (protocol == 1 || protocol == 2)) return protocol;
  if (protocol >= 1 && protocol <= 6) return protocol + 2;
  return 0;
}

// The reverse map keeps a variant only for kinds 1 and 2 (variant 5). For example kind 5 gives
// protocol 3 with variant 0, and unknown kinds give 0 and 0.
void CMoxMKL::Typ2Rc(int kind, int& protocol, int& variant) {
  protocol = 0;
  variant = 0;
  if (kind == 1 || kind == 2) {
    protocol = kind;
    variant = 5;
  } else if (kind >= 3 && kind <= 8) {
    protocol = kind - 2;
  }
}

// Tests the handle of whichever interface OpenMKLDLL settled on.
bool CMoxMKL::IsLoaded() const { return m_bOldInterface ? m_hMKL != nullptr : m_hMKL32 != nullptr; }

// Opens without messages; with needProtocol only protocols 3 to 6 count.
bool CMoxMKL::HasMKL(bool needProtocol) {
  if (!OpenMKLDLL(false)) return false;
  const int p = m_settings.protocol;
  return !needProtocol || (p >= 3 && p <= 6);
}

bool CMoxMKL::HasTerminal() {
  if (!OpenMKLDLL(false)) return false;
  const int p = m_settings.protocol;
  const int v = m_settings.variant;
  // For example protocol 4 with variant 2 counts and protocol 4 with variant 5 does not; protocol
  // 6 counts with any variant.
  return ((p == 3 || p == 4 || p == 5) && v != 0 && v != 5) || p == 6;
}

bool CMoxMKL::KontoSplitting() { return OpenMKLDLL(false) && m_settings.splitting; }

// Loads into locals and takes them over only when every entry resolved and parameter 91 is 0, so a
// refused library leaves the object as it was. The protocol and variant read here are overwritten
// by ReadSettings when the database holds values.
bool CMoxMKL::LoadNewInterface() {
  auto library = std::make_shared<compat::CLoadedLibrary>("MKL32.dll");
  auto entries = std::make_shared<Entries>();
  if (!library->IsLoaded() || !entries->ResolveNew(*library) || entries->getConfigParameter(91) != 0) return false;
  m_hMKL32 = std::move(library);
  m_entries = std::move(entries);
  m_settings.protocol = m_entries->getConfigParameter(0);
  m_settings.variant = m_entries->getConfigParameter(4);
  m_bOldInterface = false;
  return true;
}

bool CMoxMKL::LoadOldInterface() {
  auto library = std::make_shared<compat::CLoadedLibrary>("MKL.DLL");
  // Starts from a copy of the current entries, so entries already resolved stay; the members are
  // replaced only when the older library resolves completely.
  auto entries = std::make_shared<Entries>(m_entries ? *m_entries : Entries{});
  if (!library->IsLoaded() || !entries->ResolveOld(*library)) return false;
  m_hMKL = std::move(library);
  m_entries = std::move(entries);
  return true;
}

void CMoxMKL::ReadSettings() {
  // Without the read-only database, every setting keeps its current value.
  if (!dbDatabaseRO.IsOpen()) return;
  CZParPool pool(dbDatabaseRO);
  auto text = [&](const char* prefix, std::string& value) {
    (void)pool.RestoreParam(0, frame::WorkstationSwitchName(prefix), value);
  };
  // A value that does not parse as a 32-bit integer leaves the field as it was.
  auto number = [&](const char* prefix, int& value) {
    std::string raw;
    text(prefix, raw);
    if (auto parsed = support::ParseInteger(raw, INT32_MIN, INT32_MAX)) value = static_cast<int>(*parsed);
  };
  auto flag = [&](const char* prefix, bool& value) {
    std::string raw;
    // A stored flag is true only for exactly "1"; without a stored value the field stays as it
    // was.
    if (pool.RestoreParam(0, frame::WorkstationSwitchName(prefix), raw)) value = raw == "1";
  };
  number("wstectp", m_settings.protocol);
  number("wstecpt", m_settings.variant);
  text("wsteckw", m_settings.kennwort);
  flag("wstecks", m_settings.splitting);
  flag("wstecmb", m_settings.flagMB);
  number("wstect3", m_settings.timeout3);
  number("wstect4", m_settings.timeout4);
  number("wstec2b", m_settings.value2b);
  number("wstec2s", m_settings.value2s);
  text("wstec3a", m_settings.text3a);
  number("wstec3p", m_settings.value3p);
}

bool CMoxMKL::ConfigureNewInterface(bool reportErrors) {
  const Settings& s = m_settings;
  std::vector<char> message(1025, '\0');
  const int ok = m_entries->setConfigFromExtern(Rc2Typ(s.protocol, s.variant), s.kennwort.c_str(), s.flagMB ? 1 : 0,
                                                s.timeout3, s.timeout4, s.value2b, s.value2s, s.text3a.c_str(),
                                                s.value3p, message.data(), static_cast<int>(message.size()));
  // Forces a NUL in case the library filled all 1025 bytes; m_message keeps the text on success as
  // well as on refusal.
  message.back() = '\0';
  m_message = message.data();
  if (ok) return true;
  MOX_TRACE(1, "payment", "MKL32 refused the configuration: %s", m_message.c_str());
  // A refusal is always traced, but shown only with reportErrors.
  if (reportErrors) HaltE("Fehlerhafter Parameter bei der elektronischen Zahlung", m_message);
  return false;
}

bool CMoxMKL::OpenMKLDLL(bool reportErrors) {
  // Only the first call loads; later calls report IsLoaded, so neither a failed load nor a refused
  // configuration is retried.
  if (m_tried) return IsLoaded();
  m_tried = true;
  if (!LoadNewInterface()) {
    // Set before the older attempt so IsLoaded tests m_hMKL; if that load fails too, both handles
    // are null and IsLoaded is false.
    m_bOldInterface = true;
    if (!LoadOldInterface()) {
      MOX_TRACE(1, "payment", "no terminal library: %s", compat::LastLoadError().c_str());
      return false;
    }
  }
  ReadSettings();
  // Only the newer library is configured here. When it refuses, dropping its handle makes IsLoaded
  // false from now on.
  if (!m_bOldInterface && !ConfigureNewInterface(reportErrors)) {
    m_hMKL32.reset();
    return false;
  }
  return true;
}

void CMoxMKL::ConfigDialog() {
  // The named lock keeps a second instance off the terminal and is held until the function
  // returns; Open gets the in-use text for the case the terminal is taken.
  CResourceMutex lock("MKL");
  if (!lock.Open(nullptr, payment::TerminalInUseText()) || !OpenMKLDLL(true)) return;
  if (m_bOldInterface) {
    HaltI("Schnittstelle MKL 3.0", "Hier gibt es leider noch keinen Konfigurationsdialog.");
    return;
  }
  HaltI("Konfigurations- und Testdialog MKL 3.2",
        support::Ansi("Mox verwaltet die Konfigurationsparameter selbst in der vorliegenden Maske.\n"
                      "Daher dient der kommende Dialog lediglich für Tests."));
  // Release follows right after the dialog.
  m_entries->configDialog();
  m_entries->release();
}
