// CMoxMKL: reading a girocard and the German IBAN of its account data.
#include <array>
#include <cstdint>
#include <vector>

#include "host/KtText.h"
#include "host/MsgBox.h"
#include "host/ResourceMutex.h"
#include "host/Trace.h"
#include "moxfremd/MoxMKL.h"
#include "payment/MklEntries.h"
#include "support/CodePage.h"
#include "support/Number.h"

namespace {

// The card's numeric country codes that mean Germany.
bool IsGermanCountryCode(const std::string& land) {
  // The match is exact: "0280" or " 280" is not German, and neither is an empty code.
  for (const char* code : {"276", "278", "280", "282", "284"})
    if (land == code) return true;
  return false;
}

// Copies up to the first NUL. ReadCardLocked hands the reader one byte less than each buffer, so
// the last byte stays NUL and the copy always ends; an untouched buffer gives an empty string.
std::string Cut(const std::vector<char>& buffer) { return std::string(buffer.data()); }

}  // namespace

// Returns an empty string for any input it rejects. Callers treat empty as invalid, as CardIban
// does.
std::string CMoxMKL::BuildIban(const std::string& countryCode, const std::string& blz, const std::string& kontoNr) {
  // The bank code must be exactly 8 characters and the account 1 to 10, both accepted by
  // IsNumeric; the country code must have two characters.
  if (blz.size() != 8 || !IsNumeric(blz) || kontoNr.empty() || kontoNr.size() > 10 || !IsNumeric(kontoNr) ||
      countryCode.size() != 2)
    return {};
  std::string letters;
  for (char c : countryCode) {
    // Only upper-case letters count, so "de" is rejected rather than converted.
    if (c < 'A' || c > 'Z') return {};
    // Each letter becomes two digits, 'A' as 10 up to 'Z' as 35; "DE" gives "1314".
    letters += std::to_string(c - 'A' + 10);
  }
  // Left-pads the account to ten digits: "532013000" becomes "0532013000".
  const std::string konto = std::string(10 - kontoNr.size(), '0') + kontoNr;
  // Two steps that stay within 64 bits: the bank code's remainder first, then
  // remainder, account, country letters and "00" (at most 18 digits).
  const auto bank = support::ParseInteger(blz, 0);
  const auto n = bank ? support::ParseInteger(std::to_string(*bank % 97) + konto + letters + "00", 0) : std::nullopt;
  if (!n) return {};
  // Worked example: bank 37040044 % 97 = 12; n = 120532013000131400; n % 97 = 9; check = 98 - 9 =
  // 89, giving DE89370400440532013000.
  const unsigned check = 98 - static_cast<unsigned>(*n % 97);
  // The check lies between 2 and 98 and always takes two digits, so 5 becomes "05".
  const std::string digits = (check < 10 ? "0" : "") + std::to_string(check);
  return countryCode + digits + blz + konto;
}

bool CMoxMKL::ReadCard(std::string& blz, std::string& kontoNr, std::string& land) {
  CKtTraceScope trace("payment", __FILE__, __LINE__, "CMoxMKL::ReadCard", "");
  const bool read = ReadCardLocked(blz, kontoNr, land);
  trace.SetResult(read ? "true" : "false");  // the account data stay out of the trace
  return read;
}

// Uses the same lock name as the payment commands, so reading a card and paying exclude each other
// across instances. The lock is held until the method returns.
bool CMoxMKL::ReadCardLocked(std::string& blz, std::string& kontoNr, std::string& land) {
  CResourceMutex lock("MKL");
  if (!lock.Open(nullptr, support::Ansi("Der Kartenleser wird bereits von einer anderen Mox-Instanz verwendet!")))
    return false;
  OpenMKLDLL(true);
  // The card reader is a function of the older library; with the newer
  // interface that library is loaded for it alone.
  if (!m_entries->readCard && !LoadOldInterface()) {
    // Without the older library there is no reader function, so a missing-module Windows error is
    // reported.
    Halt(kMsgStdCaption, payment::Format("Windows-Fehler Nr. %d", compat::ERROR_MOD_NOT_FOUND));
    return false;
  }
  std::vector<char> bank(64, '\0'), account(64, '\0'), country(16, '\0');
  int systemError = 0;
  // The note stays up while readCard blocks, waiting for the card, and is removed right after the
  // call.
  KeinHalt(kMsgStdCaption, "Bitte girocard durchziehen/einstecken...");
  const int result = m_entries->readCard(bank.data(), static_cast<int>(bank.size()) - 1, account.data(),
                                         static_cast<int>(account.size()) - 1, country.data(),
                                         static_cast<int>(country.size()) - 1, "MKLTastaturevent", &systemError);
  EndeKeinHalt();
  // 1 means success. 0 means a Windows error, with the code in systemError. Any other value is a
  // terminal code shown in hex, so 0x1f appears as "$1f".
  if (result != 1) {
    Halt(kMsgStdCaption, result == 0 ? payment::Format("Windows-Fehler Nr. %d", systemError)
                                     : payment::Format("Terminal-Fehler Nr. $%x", result));
    return false;
  }
  // The outputs are written only on success; on failure the caller's strings stay as they were.
  blz = Cut(bank);
  kontoNr = Cut(account);
  land = Cut(country);
  return true;
}

bool CMoxMKL::ReadCard(std::string& iban) {
  std::string blz, kontoNr, land;
  // The IBAN is set only when both the card read and CardIban succeed.
  return ReadCard(blz, kontoNr, land) && CardIban(blz, kontoNr, land, iban);
}

// Always builds a German IBAN. The account check runs first, so a foreign card with an invalid
// account gets the account message, not the country one.
bool CMoxMKL::CardIban(const std::string& blz, const std::string& kontoNr, const std::string& land, std::string& iban) {
  const std::string built = BuildIban("DE", blz, kontoNr);
  if (built.empty()) {
    Halt(kMsgStdCaption, support::Ansi("Kontonummer und/ oder BLZ ungültig!"));
    return false;
  }
  if (!IsGermanCountryCode(land)) {
    HaltI(kMsgStdCaption,
          support::Ansi("Dieser Ländercode wird nicht unterstützt! Bitte geben Sie die IBAN manuell ein."));
    return false;
  }
  iban = built;
  return true;
}
